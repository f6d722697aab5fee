/*
 * Builds the flow: members are constructed in declaration order, so the controller exists before
 * the objects that bind to it.
 */
#include "app/dictation/DictationFlow.h"

DictationFlow::DictationFlow(DictationServices services, QObject *parent)
    : QObject(parent), m_controller(services), m_transcribeLast(m_controller, services),
      m_copyText(m_controller, services),
      m_handlers(m_controller, m_copyText, m_transcribeLast, services.settings, services.windows)
{
}
