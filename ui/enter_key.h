// Enter and Return press the push button that has the focus, as Space does. The sheet still
// swallows them everywhere else (they never close or commit the window).
#pragma once

class QAbstractButton;

void PressWithEnter(QAbstractButton& button);
