#pragma once

#include <QString>

// The words this desktop uses for key combinations ("Alt+Shift+S", "Ctrl+F12", "Return"), made
// from the glyph text the shortcut rows store ("⌥⇧S", "⌃F12", "↩"). Only what is shown goes
// through here: the stored text stays as it is, since duplicates, single keys and mouse rows are
// told apart by it.
class KeyDisplayText {
public:
    // Modifiers in the order Ctrl, Alt, Shift, Super, Fn, then the key, joined by "+"; a text of
    // modifiers only gives their names ("⌥" gives "Alt"). Text it does not know stays as it is.
    static QString fromStored(const QString &stored);
    // The word for one stored key glyph ("↩" gives "Return"); the glyph itself when it has none.
    static QString keyName(const QString &glyph);
    // The stored glyph text of a text in these words ("Alt+Shift+S" gives "⌥⇧S", "Ctrl+Page Up"
    // gives "⌃⇞"); a text already in the stored form, or one it does not know, stays as it is.
    // A one-character key stays itself ("Alt+-" gives "⌥-"), as it is mostly the key that types it.
    static QString toStored(const QString &text);

private:
    KeyDisplayText() = delete;
};
