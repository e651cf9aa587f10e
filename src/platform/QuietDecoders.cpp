#include "platform/QuietDecoders.h"

#include <QLoggingCategory>
#include <QString>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

Q_LOGGING_CATEGORY(lcPictures, "com.varnok.tresk.pictures")

thread_local int quietDepth = 0;
std::atomic<QtMessageHandler> earlier {nullptr};

// Qt's image readers and its drawing reader, and their plug-ins ("qt.gui.imageio.jpeg").
bool fromDecoder(const char* category)
{
    const QLatin1StringView name(category ? category : "");
    return name.startsWith(QLatin1StringView("qt.gui.imageio")) || name.startsWith(QLatin1StringView("qt.svg"));
}

void pass(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (const QtMessageHandler handler = earlier.load())
        handler(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (quietDepth == 0 || type == QtFatalMsg || !fromDecoder(context.category)) {
        pass(type, context, text);
        return;
    }
    // Logging from inside a handler would bypass it and land on standard
    // error: the kept line goes straight to the handler before this one.
    if (!lcPictures().isDebugEnabled())
        return;
    const QMessageLogContext kept(context.file, context.line, context.function, lcPictures().categoryName());
    pass(QtDebugMsg, kept, QLatin1StringView(context.category) + QStringLiteral(": ") + text);
}

} // namespace

QuietDecoders::QuietDecoders()
{
    static std::once_flag installed;
    std::call_once(installed, [] { earlier = qInstallMessageHandler(handle); });
    ++quietDepth;
}

QuietDecoders::~QuietDecoders() { --quietDepth; }
