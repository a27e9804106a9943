#pragma once

// The main window's form (Ui::VantorelMainWindow): every action and menu with its object
// name, texts, shortcuts, icons and initial states, compiled by uic from VantorelMainWindow.ui.
#include "ui_VantorelMainWindow.h"
