/*
 * Turns the findings of one read file into a symbol, a text and a notable flag. The invoice test
 * comes first, and the choice by kind runs only when it fails, so an invoice is told as one
 * whatever its kind. Within a kind the richest finding wins, and the file's own name, or a
 * screenshot's subject, is the last resort. Cloud-only files get their change last, on top of
 * whichever line was chosen. Nothing is kept between calls.
 */
#include "run/Narrator.h"

#include "core/L.h"
#include "reading/FileContent.h"
#include "reading/FileNamer.h"

namespace Narrator {

namespace {

// What a screenshot shows, in English in both languages.
QString subject(const std::optional<DariVado::ScreenshotGroup>& group)
{
    if (!group)
        return QStringLiteral("something");
    switch (*group) {
    case DariVado::ScreenshotGroup::aiChat: return QStringLiteral("an AI chat");
    case DariVado::ScreenshotGroup::website: return QStringLiteral("a website");
    case DariVado::ScreenshotGroup::code: return QStringLiteral("some code");
    case DariVado::ScreenshotGroup::document: return QStringLiteral("a document");
    // Leaves the switch for the same wording that a file without a group gets.
    case DariVado::ScreenshotGroup::other: break;
    }
    return QStringLiteral("something");
}

// Callers pass the bare title: L::name is applied here, and the marks go outside its result.
QString english(const QString& name) { return QStringLiteral("“") + L::name(name) + QStringLiteral("”"); }
QString arabic(const QString& name) { return QStringLiteral("«") + L::name(name) + QStringLiteral("»"); }

// Each branch returns its own Line, so the order of the tests inside a branch decides what is
// told.
Line byKind(const DariVado& file)
{
    using K = DariVado::Kind;
    const QString name = L::name(file.name());
    switch (file.kind) {
    case K::photo: {
        const std::optional<QString> date = FileNamer::dateName(file.findings().photoDate);
        // A place is told only together with a date. With a place but no date, the photo falls
        // through to its first label, then to its name.
        if (file.findings().place && date) {
            // The country stands in when the place has no city.
            const QString where = L::name(file.findings().place->city.value_or(file.findings().place->country));
            return {QStringLiteral("photo.fill"),
                    L::t(QStringLiteral("Photo taken in ") + where + QStringLiteral(" on ") + L::name(*date),
                         QStringLiteral("صورة التُقطت في ") + where + QStringLiteral(" يوم ") + L::name(*date)),
                    true};
        }
        if (date)
            return {QStringLiteral("photo.fill"), L::t(QStringLiteral("Photo taken on ") + L::name(*date), QStringLiteral("صورة التُقطت يوم ") + L::name(*date)), false};
        if (!file.findings().labels.isEmpty())
            return {QStringLiteral("photo.fill"),
                    L::t(QStringLiteral("Photo of ") + L::name(file.findings().labels.first()), QStringLiteral("صورة فيها ") + L::name(file.findings().labels.first())), false};
        return {QStringLiteral("photo.fill"), L::t(QStringLiteral("Photo ") + name, QStringLiteral("صورة ") + name), false};
    }
    case K::image:
        if (!file.findings().labels.isEmpty())
            return {QStringLiteral("photo"),
                    L::t(QStringLiteral("Picture of ") + L::name(file.findings().labels.first()), QStringLiteral("صورة تُظهر ") + L::name(file.findings().labels.first())), false};
        return {QStringLiteral("photo"), L::t(QStringLiteral("Picture ") + name, QStringLiteral("صورة ") + name), false};
    case K::screenshot: {
        const QString what = L::name(subject(file.findings().screenshotGroup));
        // An absent group also differs from `other`, so such a screenshot still tries for a title:
        // with the title “Trip” it reads "Screenshot of something: “Trip”". Only an explicit
        // `other` skips the title.
        const bool named = file.findings().screenshotGroup != DariVado::ScreenshotGroup::other;
        if (const auto title = named ? FileNamer::screenshotName(file) : std::nullopt) {
            const QString cleaned = FileNamer::clean(*title);
            return {QStringLiteral("camera.viewfinder"),
                    L::t(QStringLiteral("Screenshot of ") + what + QStringLiteral(": ") + english(cleaned),
                         QStringLiteral("لقطة شاشة من ") + what + QStringLiteral(": ") + arabic(cleaned)),
                    true};
        }
        return {QStringLiteral("camera.viewfinder"), L::t(QStringLiteral("Screenshot of ") + what, QStringLiteral("لقطة شاشة من ") + what), false};
    }
    case K::pdf:
    case K::document:
    case K::text:
    case K::spreadsheet:
    case K::presentation:
        // These five kinds share one rule: a title line found in the text is quoted and makes the
        // line notable, else the file name is shown unquoted and it is not.
        if (const auto title = FileNamer::titleLine(file.findings().text.toString())) {
            const QString cleaned = FileNamer::clean(*title);
            return {QStringLiteral("doc.richtext"), L::t(QStringLiteral("Read ") + english(cleaned), QStringLiteral("قُرئ ") + arabic(cleaned)), true};
        }
        return {QStringLiteral("doc.richtext"), L::t(QStringLiteral("Read ") + name, QStringLiteral("قُرئ ") + name), false};
    case K::video:
        return {QStringLiteral("film"), L::t(QStringLiteral("Video ") + name, QStringLiteral("فيديو ") + name), false};
    case K::installer:
        return {QStringLiteral("shippingbox"), L::t(QStringLiteral("Installer ") + name, QStringLiteral("حزمة تثبيت ") + name), false};
    // Catches the kinds without a case above, so they too get a symbol and a text.
    default:
        return {QStringLiteral("doc"), L::t(QStringLiteral("Looked at ") + name, QStringLiteral("فُحص ") + name), false};
    }
}

} // namespace

Line line(const DariVado& file)
{
    Line result;
    // Must stay ahead of byKind(), which knows nothing of invoices and would tell a PDF one as
    // merely read. The line is notable even when no invoice name can be made and the file name
    // stands in.
    if (FileContent::isInvoice(file)) {
        const std::optional<QString> invoice = FileNamer::invoiceName(file);
        const QString what = invoice ? english(*invoice) : L::name(file.name());
        result = {QStringLiteral("doc.text.fill"), L::t(QStringLiteral("Found an invoice: ") + what, QStringLiteral("وُجدت فاتورة: ") + what), true};
    } else {
        result = byKind(file);
    }
    if (file.isCloudOnly) {
        result.text += QStringLiteral(", from the cloud");
        // Replaces the symbol chosen above, while the notable flag stays as it was.
        result.symbol = QStringLiteral("icloud");
    }
    return result;
}

} // namespace Narrator
