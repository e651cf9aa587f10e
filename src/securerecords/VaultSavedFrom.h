#pragma once

#include "platform/Unicode.h"
#include "securerecords/VaultTime.h"

#include <QString>

// Where a record's content was saved from: an application, a site, a time.
struct VaultSavedFrom {
    QString app;
    QString site;
    VaultTime at = VaultTime::now();

    // The short name of a few browsers ("Google Chrome" -> "Chrome"), else `app`.
    QString appName() const;
    // "Saved from Chrome · example.com · 4 Mar 2025"; the date in the style
    // given of the locale given (an ICU name such as "en_GB").
    QString line(Unicode::DateStyle style = Unicode::DateStyle::medium, const QString& localeId = {}) const;

    bool operator==(const VaultSavedFrom&) const = default;
};
