// A window that writes its own colour and one the palette names twice: the check names both.
const char PANEL_STYLE[] = "QFrame { background: #123456; }";
