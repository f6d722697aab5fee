#include "platform/x11/EwmhConnection.h"

#include "platform/x11/XcbReply.h"

EwmhConnection::EwmhConnection(const QByteArray &displayName)
{
    m_connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &m_screenNumber);
    if (!m_connection || xcb_connection_has_error(m_connection))
        return;
    xcb_intern_atom_cookie_t *cookies = xcb_ewmh_init_atoms(m_connection, &m_ewmh);
    xcb_generic_error_t *rawError = nullptr;
    // The replies call frees the cookies, also on failure.
    m_ewmhReady = cookies && xcb_ewmh_init_atoms_replies(&m_ewmh, cookies, &rawError);
    XcbError error(rawError);
    if (!m_ewmhReady || m_screenNumber < 0 || m_screenNumber >= m_ewmh.nb_screens)
        return;
    m_root = m_ewmh.screens[m_screenNumber]->root;
    m_valid = true;
}

EwmhConnection::~EwmhConnection()
{
    if (m_ewmhReady)
        xcb_ewmh_connection_wipe(&m_ewmh);
    if (m_connection)
        xcb_disconnect(m_connection);
}
