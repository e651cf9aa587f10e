// Precompiled for the libraries of windows and controls (see Core.h).
#pragma once
#include "Gui.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>
