// Precompiled for the test programs that link Qt Core only (see Core.h).
#pragma once
#include "Core.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
