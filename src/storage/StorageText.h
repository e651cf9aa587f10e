#pragma once

#include <QString>

// Byte counts as the storage bars, legends and tooltips word them. These
// texts are English in both interface languages, with "." as decimal mark.
namespace StorageText {

// "0 GB", "<0.1 GB", "1.2 GB" … "999.9 GB", then "1.0 TB" and up; 1 GB is
// 1,000,000,000 bytes, and the last digit rounds half to even.
QString gb(qint64 bytes);
// The part's share of the whole: "0%", "<1%", or whole per cent (halves
// away from zero, no upper limit).
QString percent(qint64 part, qint64 whole);
// "1,234,567 bytes", grouped as the user's locale groups numbers.
QString exact(qint64 bytes);

} // namespace StorageText
