// Precompiled for libraries that draw without widgets (see Core.h).
#pragma once
#include "Core.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
