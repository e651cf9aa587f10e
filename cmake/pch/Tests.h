// Precompiled for the test programs of widget libraries (see Core.h).
#pragma once
#include "Widgets.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
