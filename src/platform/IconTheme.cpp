/*
 * Turns a symbol name, size, colour and pixel ratio into a pixmap, and keeps finished pixmaps in
 * Qt's global pixmap cache. A request goes from the cache to the renderer, which tries the
 * hand-drawn shapes first and only then looks the name up in a fixed table of theme icons and
 * recolours what the theme returns. Searching the theme needs the icon paths and theme name set
 * up, which happens once, on the first theme icon or earlier on request. The setup flag, QIcon and
 * the pixmap cache are shared state without a lock here, so rendering belongs on the GUI thread.
 */
#include "platform/IconTheme.h"

#include <QDir>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QStandardPaths>
#include <cmath>

namespace {

// Symbol name → freedesktop icon name in Adwaita's symbolic set.
const QHash<QString, QString>& table()
{
    // Built on the first call and constant from then on, so the reference handed out stays good
    // for the rest of the run. Several symbols may share one icon, as "folder" and "folder.fill"
    // do, but each symbol leads to one icon: if a key were listed twice, the later line would
    // replace the earlier one. A symbol that drawn() also knows, such as "link", is still found
    // here by themeName(), while render() draws it and never reaches its entry.
    static const QHash<QString, QString> map {
        {QStringLiteral("folder"), QStringLiteral("folder-symbolic")},
        {QStringLiteral("folder.fill"), QStringLiteral("folder-symbolic")},
        {QStringLiteral("briefcase"), QStringLiteral("folder-documents-symbolic")},
        {QStringLiteral("menubar.dock.rectangle"), QStringLiteral("user-desktop-symbolic")},
        {QStringLiteral("folder.badge.plus"), QStringLiteral("folder-new-symbolic")},
        {QStringLiteral("folder.badge.questionmark"), QStringLiteral("folder-visiting-symbolic")},
        {QStringLiteral("doc"), QStringLiteral("text-x-generic-symbolic")},
        {QStringLiteral("doc.fill"), QStringLiteral("text-x-generic-symbolic")},
        {QStringLiteral("doc.text"), QStringLiteral("text-x-generic-symbolic")},
        {QStringLiteral("doc.richtext"), QStringLiteral("x-office-document-symbolic")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("x-office-document-symbolic")},
        {QStringLiteral("photo"), QStringLiteral("image-x-generic-symbolic")},
        {QStringLiteral("photo.on.rectangle"), QStringLiteral("image-x-generic-symbolic")},
        {QStringLiteral("film"), QStringLiteral("video-x-generic-symbolic")},
        {QStringLiteral("music.note"), QStringLiteral("audio-x-generic-symbolic")},
        {QStringLiteral("archivebox"), QStringLiteral("package-x-generic-symbolic")},
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("edit-undo-symbolic")},
        {QStringLiteral("arrow.uturn.forward"), QStringLiteral("edit-redo-symbolic")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh-symbolic")},
        {QStringLiteral("arrow.right"), QStringLiteral("go-next-symbolic")},
        {QStringLiteral("arrow.left"), QStringLiteral("go-previous-symbolic")},
        {QStringLiteral("chevron.right"), QStringLiteral("go-next-symbolic")},
        {QStringLiteral("chevron.left"), QStringLiteral("go-previous-symbolic")},
        {QStringLiteral("chevron.down"), QStringLiteral("go-down-symbolic")},
        {QStringLiteral("chevron.up"), QStringLiteral("go-up-symbolic")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("edit-find-symbolic")},
        {QStringLiteral("trash"), QStringLiteral("user-trash-symbolic")},
        {QStringLiteral("trash.fill"), QStringLiteral("user-trash-full-symbolic")},
        {QStringLiteral("gearshape"), QStringLiteral("emblem-system-symbolic")},
        {QStringLiteral("gear"), QStringLiteral("emblem-system-symbolic")},
        {QStringLiteral("plus"), QStringLiteral("list-add-symbolic")},
        {QStringLiteral("minus"), QStringLiteral("list-remove-symbolic")},
        {QStringLiteral("xmark"), QStringLiteral("window-close-symbolic")},
        {QStringLiteral("info.circle.fill"), QStringLiteral("dialog-information-symbolic")},
        {QStringLiteral("info.circle"), QStringLiteral("dialog-information-symbolic")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("dialog-warning-symbolic")},
        {QStringLiteral("xmark.octagon.fill"), QStringLiteral("dialog-error-symbolic")},
        {QStringLiteral("questionmark.circle"), QStringLiteral("help-about-symbolic")},
        {QStringLiteral("star"), QStringLiteral("starred-symbolic")},
        {QStringLiteral("star.fill"), QStringLiteral("starred-symbolic")},
        {QStringLiteral("person"), QStringLiteral("avatar-default-symbolic")},
        {QStringLiteral("person.2"), QStringLiteral("system-users-symbolic")},
        {QStringLiteral("lock"), QStringLiteral("changes-prevent-symbolic")},
        {QStringLiteral("lock.open"), QStringLiteral("changes-allow-symbolic")},
        {QStringLiteral("house"), QStringLiteral("go-home-symbolic")},
        {QStringLiteral("clock"), QStringLiteral("document-open-recent-symbolic")},
        {QStringLiteral("calendar"), QStringLiteral("x-office-calendar-symbolic")},
        {QStringLiteral("externaldrive"), QStringLiteral("drive-harddisk-symbolic")},
        {QStringLiteral("internaldrive"), QStringLiteral("drive-harddisk-system-symbolic")},
        {QStringLiteral("icloud"), QStringLiteral("folder-remote-symbolic")},
        {QStringLiteral("cloud"), QStringLiteral("folder-remote-symbolic")},
        {QStringLiteral("link"), QStringLiteral("insert-link-symbolic")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("document-send-symbolic")},
        {QStringLiteral("list.bullet"), QStringLiteral("view-list-symbolic")},
        {QStringLiteral("square.grid.2x2"), QStringLiteral("view-grid-symbolic")},
        {QStringLiteral("mic"), QStringLiteral("audio-input-microphone-symbolic")},
        {QStringLiteral("mic.fill"), QStringLiteral("audio-input-microphone-symbolic")},
        {QStringLiteral("mappin"), QStringLiteral("find-location-symbolic")},
        {QStringLiteral("map"), QStringLiteral("find-location-symbolic")},
        {QStringLiteral("envelope"), QStringLiteral("mail-unread-symbolic")},
        {QStringLiteral("pencil"), QStringLiteral("document-edit-symbolic")},
        {QStringLiteral("eye"), QStringLiteral("view-reveal-symbolic")},
        {QStringLiteral("sidebar.left"), QStringLiteral("sidebar-show-symbolic")},
        {QStringLiteral("play.fill"), QStringLiteral("media-playback-start-symbolic")},
        {QStringLiteral("pause.fill"), QStringLiteral("media-playback-pause-symbolic")},
        {QStringLiteral("stop.fill"), QStringLiteral("media-playback-stop-symbolic")},
        {QStringLiteral("desktopcomputer"), QStringLiteral("computer-symbolic")},
        {QStringLiteral("laptopcomputer"), QStringLiteral("computer-symbolic")},
        {QStringLiteral("wand.and.stars"), QStringLiteral("starred-symbolic")},
        {QStringLiteral("sparkles"), QStringLiteral("starred-symbolic")},
        {QStringLiteral("bell"), QStringLiteral("preferences-system-notifications-symbolic")},
        {QStringLiteral("keyboard"), QStringLiteral("input-keyboard-symbolic")},
        {QStringLiteral("arrow.uturn.backward.circle"), QStringLiteral("edit-undo-symbolic")},
        {QStringLiteral("arrow.uturn.backward.circle.fill"), QStringLiteral("edit-undo-symbolic")},
        {QStringLiteral("arrow.up.forward.app"), QStringLiteral("go-jump-symbolic")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("emblem-synchronizing-symbolic")},
        {QStringLiteral("arrow.down.to.line"), QStringLiteral("go-bottom-symbolic")},
        {QStringLiteral("box"), QStringLiteral("package-x-generic-symbolic")},
        {QStringLiteral("shippingbox.fill"), QStringLiteral("package-x-generic-symbolic")},
        {QStringLiteral("camera.viewfinder"), QStringLiteral("camera-photo-symbolic")},
        {QStringLiteral("character.cursor.ibeam"), QStringLiteral("insert-text-symbolic")},
        {QStringLiteral("textformat"), QStringLiteral("font-x-generic-symbolic")},
        {QStringLiteral("chart.line.uptrend.xyaxis"), QStringLiteral("x-office-spreadsheet-symbolic")},
        {QStringLiteral("checkmark.bubble.fill"), QStringLiteral("emblem-ok-symbolic")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("emblem-ok-symbolic")},
        {QStringLiteral("checkmark.seal.fill"), QStringLiteral("emblem-default-symbolic")},
        {QStringLiteral("square.grid.3x3"), QStringLiteral("view-grid-symbolic")},
        {QStringLiteral("circle.grid.3x3.fill"), QStringLiteral("view-app-grid-symbolic")},
        {QStringLiteral("cloud.fill"), QStringLiteral("folder-remote-symbolic")},
        {QStringLiteral("icloud.fill"), QStringLiteral("folder-remote-symbolic")},
        {QStringLiteral("doc.text.fill"), QStringLiteral("text-x-generic-symbolic")},
        {QStringLiteral("doc.plaintext"), QStringLiteral("text-x-generic-symbolic")},
        {QStringLiteral("note.text"), QStringLiteral("text-x-generic-symbolic")},
        // The Documents folder (drawn with or without ".fill"): a page, not the copy action.
        {QStringLiteral("doc.on.doc.fill"), QStringLiteral("x-office-document-symbolic")},
        {QStringLiteral("square.on.square"), QStringLiteral("edit-copy-symbolic")},
        {QStringLiteral("square.on.square.fill"), QStringLiteral("edit-copy-symbolic")},
        {QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("edit-find-symbolic")},
        {QStringLiteral("text.magnifyingglass"), QStringLiteral("edit-find-symbolic")},
        {QStringLiteral("plus.magnifyingglass"), QStringLiteral("zoom-in-symbolic")},
        {QStringLiteral("minus.magnifyingglass"), QStringLiteral("zoom-out-symbolic")},
        {QStringLiteral("arrow.up.left.and.down.right.magnifyingglass"), QStringLiteral("zoom-fit-best-symbolic")},
        {QStringLiteral("folder.badge.gearshape"), QStringLiteral("folder-templates-symbolic")},
        {QStringLiteral("folder.fill.badge.person.crop"), QStringLiteral("folder-publicshare-symbolic")},
        {QStringLiteral("folder.fill.badge.plus"), QStringLiteral("folder-new-symbolic")},
        {QStringLiteral("lock.fill"), QStringLiteral("changes-prevent-symbolic")},
        {QStringLiteral("safari"), QStringLiteral("web-browser-symbolic")},
        {QStringLiteral("lock.shield"), QStringLiteral("channel-secure-symbolic")},
        {QStringLiteral("lock.shield.fill"), QStringLiteral("channel-secure-symbolic")},
        {QStringLiteral("key.fill"), QStringLiteral("dialog-password-symbolic")},
        {QStringLiteral("key.horizontal.fill"), QStringLiteral("dialog-password-symbolic")},
        {QStringLiteral("minus.circle"), QStringLiteral("list-remove-symbolic")},
        {QStringLiteral("xmark.circle"), QStringLiteral("window-close-symbolic")},
        {QStringLiteral("person.fill"), QStringLiteral("avatar-default-symbolic")},
        {QStringLiteral("person.crop.circle"), QStringLiteral("avatar-default-symbolic")},
        {QStringLiteral("person.crop.circle.badge.checkmark"), QStringLiteral("avatar-default-symbolic")},
        {QStringLiteral("person.crop.square.fill"), QStringLiteral("avatar-default-symbolic")},
        {QStringLiteral("person.2.fill"), QStringLiteral("system-users-symbolic")},
        {QStringLiteral("person.text.rectangle.fill"), QStringLiteral("contact-new-symbolic")},
        {QStringLiteral("photo.fill"), QStringLiteral("image-x-generic-symbolic")},
        {QStringLiteral("photo.on.rectangle.angled"), QStringLiteral("image-x-generic-symbolic")},
        {QStringLiteral("point.3.connected.trianglepath.dotted"), QStringLiteral("network-workgroup-symbolic")},
        {QStringLiteral("dot.radiowaves.left.and.right"), QStringLiteral("network-wireless-symbolic")},
        {QStringLiteral("server.rack"), QStringLiteral("network-server-symbolic")},
        {QStringLiteral("rectangle.portrait.and.arrow.right"), QStringLiteral("application-exit-symbolic")},
        {QStringLiteral("sparkles.rectangle.stack"), QStringLiteral("starred-symbolic")},
        {QStringLiteral("sparkles.tv"), QStringLiteral("starred-symbolic")},
        {QStringLiteral("list.bullet.rectangle"), QStringLiteral("view-list-symbolic")},
        {QStringLiteral("hand.raised"), QStringLiteral("action-unavailable-symbolic")},
        {QStringLiteral("house.fill"), QStringLiteral("go-home-symbolic")},
        {QStringLiteral("eye.fill"), QStringLiteral("view-reveal-symbolic")},
        {QStringLiteral("books.vertical.fill"), QStringLiteral("accessories-dictionary-symbolic")},
        {QStringLiteral("creditcard.fill"), QStringLiteral("auth-smartcard-symbolic")},
        {QStringLiteral("terminal.fill"), QStringLiteral("utilities-terminal-symbolic")},
        {QStringLiteral("hammer.fill"), QStringLiteral("applications-engineering-symbolic")},
        {QStringLiteral("lifepreserver.fill"), QStringLiteral("help-browser-symbolic")},
        {QStringLiteral("gearshape.2.fill"), QStringLiteral("emblem-system-symbolic")},
        {QStringLiteral("gearshape.fill"), QStringLiteral("emblem-system-symbolic")},
        {QStringLiteral("mappin.and.ellipse"), QStringLiteral("find-location-symbolic")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("document-open-recent-symbolic")},
        {QStringLiteral("clock.badge.exclamationmark"), QStringLiteral("appointment-missed-symbolic")},
        {QStringLiteral("airplane"), QStringLiteral("airplane-mode-symbolic")},
        {QStringLiteral("film.fill"), QStringLiteral("video-x-generic-symbolic")},
        {QStringLiteral("music.note.list"), QStringLiteral("audio-x-generic-symbolic")},
        {QStringLiteral("archivebox.fill"), QStringLiteral("package-x-generic-symbolic")},
        {QStringLiteral("tablecells"), QStringLiteral("x-office-spreadsheet-symbolic")},
        {QStringLiteral("doc.richtext.fill"), QStringLiteral("format-text-rich-symbolic")},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"), QStringLiteral("text-x-generic-symbolic")},
        {QStringLiteral("externaldrive.fill"), QStringLiteral("drive-harddisk-symbolic")},
        {QStringLiteral("trash.circle"), QStringLiteral("user-trash-symbolic")},
        {QStringLiteral("waveform"), QStringLiteral("audio-x-generic-symbolic")},
        {QStringLiteral("shippingbox"), QStringLiteral("system-software-install-symbolic")}, // installers: not the archives' box
        {QStringLiteral("rectangle.on.rectangle.angled"), QStringLiteral("x-office-presentation-symbolic")},
        {QStringLiteral("hourglass"), QStringLiteral("content-loading-symbolic")},
        {QStringLiteral("memorychip"), QStringLiteral("media-flash-symbolic")},
        {QStringLiteral("macwindow"), QStringLiteral("system-file-manager-symbolic")},
        {QStringLiteral("building.columns.fill"), QStringLiteral("auth-smartcard-symbolic")},
        {QStringLiteral("wifi"), QStringLiteral("network-wireless-symbolic")},
        {QStringLiteral("bitcoinsign.circle.fill"), QStringLiteral("security-high-symbolic")},
        {QStringLiteral("app.badge"), QStringLiteral("application-x-executable-symbolic")},
    };
    return map;
}

// Shapes the theme has no faithful match for; drawn in the unit square.
enum class Drawn { none, circle, checkmarkCircleFill, checkmark, circleFill, hexagonGrid, xmarkOctagonFill, questionmarkCircle, link };

// Compares the whole name, case included, so a variant has to be listed to be drawn:
// "checkmark.circle.fill" is drawn here, while "checkmark.circle" falls through to the theme's
// icon. A new shape needs an enumerator, a test here and a case in draw(); if its name is not in
// table(), it must also be added to the list in symbols().
Drawn drawn(const QString& symbol)
{
    if (symbol == QLatin1String("circle"))
        return Drawn::circle;
    if (symbol == QLatin1String("circle.fill"))
        return Drawn::circleFill;
    if (symbol == QLatin1String("checkmark.circle.fill"))
        return Drawn::checkmarkCircleFill;
    if (symbol == QLatin1String("checkmark"))
        return Drawn::checkmark;
    // The theme's grids are squares of dots: the cloud of folders needs its own.
    if (symbol == QLatin1String("circle.hexagongrid"))
        return Drawn::hexagonGrid;
    // The theme's error sign is a bar in a disc, read as "remove".
    if (symbol == QLatin1String("xmark.octagon.fill"))
        return Drawn::xmarkOctagonFill;
    // The theme's help sign is an "i", read as information.
    if (symbol == QLatin1String("questionmark.circle"))
        return Drawn::questionmarkCircle;
    // The theme's link sign is a disc with bars, read as nothing.
    if (symbol == QLatin1String("link"))
        return Drawn::link;
    // For render() this means "try the theme"; it does not say that the symbol is known, which is
    // why has() also asks the table.
    return Drawn::none;
}

// Paints one shape into the square from (0, 0) to (s, s), with y growing downwards; all measures
// are fractions of s, so a shape keeps its proportions at any size. The pen, brush and composition
// mode are left changed on return, so a caller that wants to paint more with the same painter must
// save and restore it around the call.
void draw(QPainter& p, Drawn shape, qreal s, const QColor& color)
{
    // The shapes are mostly curves and slanted lines, which would show stair steps at icon sizes
    // without smoothing.
    p.setRenderHint(QPainter::Antialiasing);
    // Leaves a margin of 8% on each side: for s = 100 the box runs from 8 to 92.
    const QRectF box(s * 0.08, s * 0.08, s * 0.84, s * 0.84);
    // The tick is shared by two cases, one cutting it out of a disc and one stroking it alone. For
    // s = 100 it goes from (28, 52) down to (44, 67) and up to (73, 35).
    QPainterPath tick;
    tick.moveTo(s * 0.28, s * 0.52);
    tick.lineTo(s * 0.44, s * 0.67);
    tick.lineTo(s * 0.73, s * 0.35);
    switch (shape) {
    case Drawn::circle:
        // The line is 8% of the side but at least one pixel, so below s = 12.5 the ring stops
        // getting thinner instead of fading away.
        p.setPen(QPen(color, std::max<qreal>(1.0, s * 0.08)));
        // A stroke lies half inside and half outside its path, so the path moves in by half the
        // line width, 4%. For s = 100 the path spans 12 to 88 and the 8 wide stroke reaches out to
        // 8 and 92, the same edge as the filled disc. The painter's default empty brush keeps the
        // middle open.
        p.drawEllipse(box.adjusted(s * 0.04, s * 0.04, -s * 0.04, -s * 0.04));
        break;
    case Drawn::circleFill:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(box);
        break;
    case Drawn::checkmarkCircleFill:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(box);
        // From here on painting erases: the tick becomes a see-through hole in the disc, so
        // whatever lies behind the pixmap shows through it in any colour scheme. The disc must
        // therefore be painted before the mode changes.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        // Only the pen's shape and width count in this mode; the black never shows.
        p.setPen(QPen(Qt::black, s * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
        break;
    case Drawn::checkmark:
        p.setPen(QPen(color, s * 0.11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tick);
        break;
    case Drawn::hexagonGrid: {
        // A ring of six rings round a filled one.
        const qreal r = s * 0.115;
        // The six outer rings have their centres on a circle around this point, and the filled
        // disc sits on it.
        const QPointF centre(s / 2, s / 2);
        p.setPen(QPen(color, std::max<qreal>(1.0, s * 0.07)));
        p.setBrush(Qt::NoBrush);
        // One ring every 60 degrees, starting on the right. For s = 100, r is 11.5 and the centres
        // lie 33.35 from the middle; adding the radius and half of the 7 wide pen gives 48.35,
        // just inside the edge at 50. Neighbouring centres are also 33.35 apart, which leaves a
        // gap of 3.35 between the strokes. Raising the 2.9, the radius or the pen width soon clips
        // the rings or makes them touch.
        for (int k = 0; k < 6; ++k) {
            const qreal a = k * M_PI / 3;
            p.drawEllipse(centre + 2.9 * r * QPointF(std::cos(a), std::sin(a)), r, r);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // Slightly larger than r because it has no stroke: the outer rings gain half a pen width,
        // so at s = 100 they reach a radius of 15 against 13.2 for this disc.
        p.drawEllipse(centre, r * 1.15, r * 1.15);
        break;
    }
    case Drawn::xmarkOctagonFill: {
        QPolygonF octagon;
        for (int k = 0; k < 8; ++k) {
            // Starting at 22.5 degrees instead of 0 puts flat sides at the top, bottom, left and
            // right, as on a stop sign; starting at 0 would stand the octagon on a corner.
            const qreal a = M_PI / 8 + k * M_PI / 4;
            octagon << QPointF(s / 2 + s * 0.45 * std::cos(a), s / 2 + s * 0.45 * std::sin(a));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(octagon);
        // The cross is cut out of the octagon as the tick is cut out of its disc, so the fill has
        // to come first. Its arms run from 34% to 66% of the side, well within the shape.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(QPen(Qt::black, s * 0.1, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.34, s * 0.34), QPointF(s * 0.66, s * 0.66));
        p.drawLine(QPointF(s * 0.66, s * 0.34), QPointF(s * 0.34, s * 0.66));
        break;
    }
    case Drawn::questionmarkCircle: {
        // The same ring as the plain circle, with the brush emptied so that the middle stays free
        // for the sign.
        p.setPen(QPen(color, std::max<qreal>(1.0, s * 0.08)));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(box.adjusted(s * 0.04, s * 0.04, -s * 0.04, -s * 0.04));
        QPainterPath hook;
        hook.moveTo(s * 0.38, s * 0.40);
        // The first curve arches from the left to the right end of the hook, the second brings it
        // back to the centre line and down to 60% of the height. The control points pull the arch
        // up without being touched: for s = 100 they lie at y = 24, but the top of the curve is at
        // y = 28.
        hook.cubicTo(s * 0.38, s * 0.24, s * 0.62, s * 0.24, s * 0.62, s * 0.40);
        hook.cubicTo(s * 0.62, s * 0.50, s * 0.50, s * 0.50, s * 0.50, s * 0.60);
        p.setPen(QPen(color, std::max<qreal>(1.0, s * 0.09), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(hook);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // The dot stays clear of the hook. For s = 100 the rounded end of the stroke reaches y =
        // 64.5 and the dot begins at 66.5, so a thicker pen or a larger dot would soon join them.
        p.drawEllipse(QPointF(s * 0.5, s * 0.72), s * 0.055, s * 0.055);
        break;
    }
    case Drawn::link: {
        // Two rounded links of a chain, overlapping at a slant across the
        // whole square, so that the sign reads as a chain even when small.
        p.setPen(QPen(color, std::max<qreal>(1.2, s * 0.1), Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Moves the origin to the centre so that the turn is around the middle of the square.
        // Turning by -45 degrees is anticlockwise on screen, so the chain rises from the lower
        // left to the upper right.
        p.translate(s / 2, s / 2);
        p.rotate(-45);
        // The corner radius of 15% is half the link's height of 30%, which makes both ends full
        // half circles. For s = 100 the first link spans -50 to 8 along the slant and the second,
        // shifted by 42, spans -8 to 50: together they are centred and overlap by 16.
        const QRectF one(-s * 0.5, -s * 0.15, s * 0.58, s * 0.3);
        p.drawRoundedRect(one, s * 0.15, s * 0.15);
        p.drawRoundedRect(one.translated(s * 0.42, 0), s * 0.15, s * 0.15);
        // Drops every transform on the painter, including one set before the call; render() passes
        // a fresh painter that has none.
        p.resetTransform();
        break;
    }
    // Listed without a default branch, so that a compiler can warn when a new shape has no case.
    case Drawn::none:
        break;
    }
}

// Completes the settings QIcon::fromTheme() reads, filling in only what the platform left open.
// Repeat calls return at once, so later changes to QIcon's paths or theme name are not overwritten
// by it.
void ensureTheme()
{
    static bool done = false;
    if (done)
        return;
    // The flag is a plain static, neither atomic nor locked, so this has to stay on one thread.
    done = true;
    // Platform themes normally supply the freedesktop icon folders; without one
    // (offscreen, bare window managers) Qt knows only its resources.
    QStringList paths = QIcon::themeSearchPaths();
    // Adds the "icons" folder below each system data folder, for example /usr/share/icons for
    // /usr/share. They go behind the paths already set, which are searched first, and folders that
    // are missing or already listed are skipped.
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString icons = data + QStringLiteral("/icons");
        if (!paths.contains(icons) && QDir(icons).exists())
            paths << icons;
    }
    // Replaces the whole list, which is why it was read first and extended: setting only the new
    // folders would lose Qt's own entries.
    QIcon::setThemeSearchPaths(paths);
    const QString name = QIcon::themeName();
    // hicolor is the freedesktop base theme that others fall back to, so having it as the current
    // theme is treated like having none. Any other theme stays in place, and without Adwaita's
    // folder at this one location the name is left as it was.
    if ((name.isEmpty() || name == QLatin1String("hicolor")) && QDir(QStringLiteral("/usr/share/icons/Adwaita")).exists())
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    // With this, an icon missing from the chosen theme can still come from Adwaita, whose names
    // the table uses. A fallback that is already set is kept.
    if (QIcon::fallbackThemeName().isEmpty())
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}

} // namespace

namespace IconTheme {

// Lets a caller do the setup before its own use of QIcon::fromTheme(); pixmap() does not depend on
// it, since render() runs the same setup when it needs the theme.
void prepare() { ensureTheme(); }

std::optional<QString> themeName(const QString& symbol)
{
    // Both calls to table() give the same map, which comparing the iterator with constEnd() relies
    // on; returning the map by value would break this.
    const auto found = table().constFind(symbol);
    if (found == table().constEnd())
        return std::nullopt;
    return *found;
}

// Joins the table's keys with the drawn names that the table lacks. The other drawn names ("link",
// "questionmark.circle", "xmark.octagon.fill") are keys already, and adding them here would list
// them twice.
QStringList symbols()
{
    QStringList names = table().keys();
    names << QStringLiteral("circle") << QStringLiteral("circle.fill") << QStringLiteral("checkmark.circle.fill")
          << QStringLiteral("checkmark") << QStringLiteral("circle.hexagongrid");
    // A QHash gives its keys in no fixed order, which may differ between runs; sorting makes the
    // result repeatable.
    names.sort();
    return names;
}

// Looks at names only. A known symbol can still give a null pixmap when the installed theme has no
// such icon.
bool has(const QString& symbol) { return drawn(symbol) != Drawn::none || table().contains(symbol); }

namespace {

// Makes the picture without looking at the cache; pixmap() is the way in and has already ruled out
// sizes of zero or less. The result is null when the name is unknown or the theme has no icon for
// it.
QPixmap render(const QString& symbol, int side, const QColor& color, qreal devicePixelRatio)
{
    // The painting is done in device pixels, rounded to a whole number: side 16 at a ratio of 1.5
    // gives 24, side 18 at 1.25 gives 22.5 and so 23.
    const int device = qRound(side * devicePixelRatio);
    QPixmap out(device, device);
    // A new pixmap holds undefined pixels. Both ways below rely on an empty start, since the area
    // around the shape must stay see-through and the recolouring goes by the alpha it finds.
    out.fill(Qt::transparent);
    // Asked before the table, so the drawn shape wins for symbols that have both.
    if (const Drawn shape = drawn(symbol); shape != Drawn::none) {
        QPainter p(&out);
        draw(p, shape, device, color);
        p.end();
        // Set only after painting: on a pixmap that already had the ratio, the painter would work
        // in logical units, and a shape measured in device pixels would come out too large and be
        // cut off.
        out.setDevicePixelRatio(devicePixelRatio);
        return out;
    }
    const auto name = themeName(symbol);
    if (!name)
        return {};
    // Must come before fromTheme(), which otherwise may find no theme to search. Drawn shapes
    // return earlier and never need it.
    ensureTheme();
    const QIcon icon = QIcon::fromTheme(*name);
    if (icon.isNull())
        return {};
    const QPixmap source = icon.pixmap(QSize(device, device));
    if (source.isNull())
        return {};
    // Symbolic icons are single-colour shapes: keep their alpha, take our colour.
    QPainter p(&out);
    // Scales the source to the full square, because the theme may return a picture of another size
    // than the one asked for.
    p.drawPixmap(QRect(0, 0, device, device), source);
    // SourceIn keeps the new colour only where the pixmap already has alpha, and as strongly as
    // that alpha. With an opaque red, an icon pixel of alpha 128 becomes red at alpha 128 and an
    // empty pixel stays empty; the icon's own colours are lost.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    p.end();
    out.setDevicePixelRatio(devicePixelRatio);
    return out;
}

} // namespace

// Rows, buttons and the feed ask for the same few symbols on every paint and
// rebuild; loading a theme icon parses and renders its SVG each time.
QPixmap pixmap(const QString& symbol, int side, const QColor& color, qreal devicePixelRatio)
{
    // Catches the sizes for which no picture can be made before a key is built or the cache is
    // asked.
    if (side <= 0)
        return {};
    const QLatin1Char slash('/');
    // Holds everything render() takes as input, so two different requests do not share a picture;
    // a new parameter must be added here too. The prefix sets these entries apart in the
    // application-wide cache. An opaque red folder of 16 at a ratio of 2 gets
    // "vk-symbol/folder/16/ffff0000/2".
    const QString key = QStringLiteral("vk-symbol/") + symbol + slash + QString::number(side) + slash
        + QString::number(color.rgba(), 16) + slash + QString::number(devicePixelRatio);
    QPixmap found;
    if (QPixmapCache::find(key, &found))
        return found;
    QPixmap made = render(symbol, side, color, devicePixelRatio);
    // Failures are not stored, so a missing icon is looked up again on each request and appears
    // once the theme can supply it. The cache may evict or refuse an entry, which costs only
    // another rendering.
    if (!made.isNull())
        QPixmapCache::insert(key, made);
    return made;
}

} // namespace IconTheme
