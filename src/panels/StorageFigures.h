#pragma once

#include <QString>

// Byte counts as the storage window shows them in the interface language. The
// figures are those of StorageText (one decimal, GB up to 999.9 then TB); in
// Arabic they are written in Arabic-Indic digits with the short Arabic units
// ("غ.ب", "ت.ب"), so no Western digit or letter stands in an Arabic card.
namespace StorageFigures {

// "60.0 GB", "٦٠٫٠ غ.ب".
QString size(qint64 bytes);
// "12%", "١٢٪".
QString share(qint64 part, qint64 whole);
// The exact count: "1,234 bytes", "١٢٣٤ بايت".
QString exact(qint64 bytes);
// The mark between a size and its share: " · ", and in Arabic " — ", which
// no one takes for a zero beside Arabic-Indic digits.
QString separator();

} // namespace StorageFigures
