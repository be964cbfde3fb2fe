// The shell, which may use the widgets.
