// No setting changes by a turn of the mouse wheel over a list or a number box that the operator
// has not given the focus: the wheel then scrolls what lies beneath (the page), as it does
// everywhere else. A focused list still takes the wheel.
#pragma once

class QWidget;

// Guards every drop-down list and spin box inside `root` (and `root` itself).
void GuardWheel(QWidget& root);
