/*
 * Builds the page the browser shows at the end of a sign-in, as one HTML string with its style,
 * script and pictures inlined. It holds three blocks, for waiting, success and failure, of which
 * one is visible at a time. A page for a sign-in under way starts on the waiting block and asks
 * /status until the outcome is known, then swaps blocks and sets the card's class, from which the
 * style sheet colours the line and badge. A page for a failed one starts on the failure block and
 * asks nothing.
 */
#include "cloud/SignInPage.h"

#include "cloud/ProviderLogo.h"
#include "core/AppConfig.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QThread>

namespace {

// The card's class drives the drawing: with neither `done` nor `bad` the wire is grey and the
// badge scaled to nothing. The badge's mark is one dash of 30 pushed out of sight by an offset of
// 30; moving the offset to 0 draws it. The tick is about 20 units long and each stroke of the
// cross about 14, so a longer mark would need larger numbers. The `[hidden]` rule is what lets the
// script switch blocks whatever display they have.
const char* const styleSheet = R"css(
:root{--bg:#0E0F12;--panel:#15171B;--raised:#1B1D22;--line:rgba(255,255,255,.07);--line2:rgba(255,255,255,.12);
--ink:#EDEEF1;--soft:#A2A6B0;--faint:#6C707A;--accent:#5B67FF;--accentText:#8A93FF;--ok:#35C08A;--bad:#F0626A;
--shadow:0 18px 40px rgba(0,0,0,.55)}
@media (prefers-color-scheme:light){:root{--bg:#F4F5F7;--panel:#FFFFFF;--raised:#FFFFFF;--line:rgba(17,19,24,.08);
--line2:rgba(17,19,24,.14);--ink:#14161B;--soft:#5A5F6B;--faint:#8A8F99;--accent:#4F5BFF;--accentText:#3D49E6;--ok:#17A06A;
--bad:#E0464F;--shadow:0 18px 40px rgba(17,19,24,.16)}}
*{box-sizing:border-box}
html,body{height:100%;margin:0}
body{display:flex;align-items:center;justify-content:center;background:var(--bg);color:var(--ink);
font-family:-apple-system,system-ui,"Segoe UI",Cantarell,"Noto Sans",sans-serif}
#card{width:min(480px,92vw);padding:36px 32px 32px;border-radius:18px;background:var(--raised);border:1px solid var(--line);
box-shadow:var(--shadow);text-align:center;animation:rise .32s ease-out}
@keyframes rise{from{opacity:0;transform:translateY(12px)}to{opacity:1;transform:none}}
.link{height:72px;margin-bottom:26px;display:flex;align-items:center;justify-content:center}
.node{width:64px;height:64px;border-radius:16px;background:var(--panel);border:1px solid var(--line2);display:flex;
align-items:center;justify-content:center}
.node svg{width:34px;height:34px}.node img{width:44px;height:44px}
.wire{position:relative;width:104px;height:2px;margin:0 8px;border-radius:1px;background:var(--line2)}
#card.done .wire{background:var(--accent)}#card.bad .wire{background:var(--bad);opacity:.5}
.badge{position:absolute;left:50%;top:50%;width:28px;height:28px;margin:-14px 0 0 -14px;border-radius:50%;
background:var(--ok);display:flex;align-items:center;justify-content:center;transform:scale(0)}
#card.bad .badge{background:var(--bad)}
#card.done .badge,#card.bad .badge{transform:scale(1);transition:transform .32s ease-out}
.badge svg{width:16px;height:16px}
.badge path{fill:none;stroke:#fff;stroke-width:3;stroke-linecap:round;stroke-linejoin:round;stroke-dasharray:30;stroke-dashoffset:30}
#card.done .badge path,#card.bad .badge path{stroke-dashoffset:0;transition:stroke-dashoffset .32s ease-out .12s}
h1{font-size:22px;font-weight:600;margin:0 0 8px}
p{font-size:14px;color:var(--soft);margin:0;line-height:1.45}
.note{font-size:12px;color:var(--faint);margin-top:14px}
#who{font-weight:600;color:var(--accentText)}
.button{display:inline-flex;align-items:center;height:40px;padding:0 18px;margin-top:20px;border-radius:10px;
background:var(--accent);color:#fff;font-weight:600;font-size:14px;text-decoration:none}
.block{animation:fade .2s ease-out}
@keyframes fade{from{opacity:0}to{opacity:1}}
[hidden]{display:none!important}
@media (prefers-reduced-motion:reduce){*{animation:none!important;transition:none!important}}
)css";

// An "ok" or "error" state ends the polling; any other state, or a failed fetch, uses up one try
// and waits 500 ms. So poll(120) sends at most 121 requests over a minute plus the time they take.
// Label and message go in through textContent, so markup in them is shown as text. The element ids
// and the names in `show` must match those in the page built below.
const char* const script = R"js(
function show(id){for(const b of ["waiting","ok","failed"]){document.getElementById(b).hidden=(b!==id);}}
function poll(tries){
  fetch("/status",{cache:"no-store"}).then(r=>r.json()).then(s=>{
    if(s.state==="ok"){
      document.getElementById("who").textContent=s.label?"("+s.label+")":"";
      document.getElementById("card").className="done";show("ok");
    }else if(s.state==="error"){
      document.getElementById("mark").setAttribute("d","M7 7l10 10M17 7L7 17");
      document.getElementById("why").textContent=s.message||"Something went wrong.";
      document.getElementById("card").className="bad";show("failed");
    }else if(tries>0){setTimeout(()=>poll(tries-1),500);}
  }).catch(()=>{if(tries>0)setTimeout(()=>poll(tries-1),500);});
}
)js";

QString escaped(const QString& text) { return text.toHtmlEscaped(); }

// Gives the window icon as base64 PNG, or nothing when it can't be drawn.
std::optional<QString> drawIcon()
{
    // Icons may be painted only in a GUI application and on its main thread. The cast also fails
    // when there is no application object, which keeps the thread test from reaching through a
    // null pointer.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || QThread::currentThread() != qApp->thread())
        return std::nullopt;
    const QIcon icon = QGuiApplication::windowIcon();
    if (icon.isNull())
        return std::nullopt;
    // Twice the 44 pixels the style sheet gives the picture, so it stays sharp on dense screens.
    QImage image(88, 88, QImage::Format_RGBA8888);
    // A new QImage holds arbitrary memory, which would show through the icon's transparent parts.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is saved.
        QPainter painter(&image);
        icon.paint(&painter, image.rect());
    }
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return std::nullopt;
    return QString::fromLatin1(png.toBase64());
}

} // namespace

namespace SignInPage {

std::optional<QString> appIcon()
{
    // Drawn once, on the first call, and kept for the whole run, even when the result is nothing.
    // For the page to have an icon, that first call has to come from the main thread after the
    // window icon is set.
    static const std::optional<QString> icon = drawIcon();
    return icon;
}

// With `signedIn` true the page is still waiting for the outcome, not announcing success; only the
// script can reveal the "ok" block.
QString html(const CloudProvider& provider, bool signedIn)
{
    // Both names are escaped once here, as they go into the title and text below. The logo's SVG
    // is inserted as markup, so it must not be escaped.
    const QString name = escaped(provider.name());
    const QString app = escaped(AppConfig::appName());
    const auto icon = appIcon();
    QString page;
    page += QStringLiteral("<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
                           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>")
        + app + QStringLiteral("</title><style>") + QString::fromUtf8(styleSheet) + QStringLiteral("</style></head><body>");
    page += QStringLiteral("<div id=\"card\" class=\"") + (signedIn ? QString() : QStringLiteral("bad")) + QStringLiteral("\">");
    // Provider on the left, app on the right, joined by the wire with its badge. The tick is in
    // place from the start though unseen; on an error the script replaces it with the cross.
    page += QStringLiteral("<div class=\"link\"><div class=\"node\">") + ProviderLogos::svg(provider.logo())
        + QStringLiteral("</div><div class=\"wire\"><div class=\"badge\"><svg viewBox=\"0 0 24 24\"><path id=\"mark\" d=\"")
        + (signedIn ? QStringLiteral("M5 12.5l4.5 4.5L19 7.5") : QStringLiteral("M7 7l10 10M17 7L7 17"))
        + QStringLiteral("\"/></svg></div></div><div class=\"node\">");
    // Without an icon the right-hand box stays, just empty.
    if (icon)
        page += QStringLiteral("<img alt=\"\" src=\"data:image/png;base64,") + *icon + QStringLiteral("\">");
    page += QStringLiteral("</div></div>");
    page += QStringLiteral("<div id=\"waiting\" class=\"block\"") + (signedIn ? QString() : QStringLiteral(" hidden"))
        + QStringLiteral("><h1>Connecting</h1><p>Linking your ") + name + QStringLiteral(" account to ") + app
        + QStringLiteral("…</p></div>");
    // Starts hidden in either case. The empty `who` span receives the account's label in brackets,
    // or nothing when there is none.
    page += QStringLiteral("<div id=\"ok\" class=\"block\" hidden><h1>Connected</h1><p>") + name
        + QStringLiteral(" <span id=\"who\"></span> is now part of ") + app + QStringLiteral(".</p><p class=\"note\">Nothing is downloaded. ")
        + app + QStringLiteral(" reads the previews ") + name
        + QStringLiteral(" already keeps, and only moves files when you press Zuro.</p><a class=\"button\" href=\"varnok-tresk://open\">Carry on in ")
        + app + QStringLiteral("</a><p class=\"note\">You can close this tab.</p></div>");
    // On a page that starts out failed this general sentence remains; after polling, the script
    // puts the reported message in its place.
    page += QStringLiteral("<div id=\"failed\" class=\"block\"") + (signedIn ? QStringLiteral(" hidden") : QString())
        + QStringLiteral("><h1>Not connected</h1><p id=\"why\">Signing in to ") + name
        + QStringLiteral(" didn't finish.</p><a class=\"button\" href=\"varnok-tresk://open\">Back to ") + app
        + QStringLiteral(" to try again</a></div>");
    // The script follows the blocks, so the elements it looks up already exist when it runs.
    page += QStringLiteral("</div><script>") + QString::fromUtf8(script);
    if (signedIn)
        page += QStringLiteral("poll(120);");
    page += QStringLiteral("</script></body></html>");
    return page;
}

} // namespace SignInPage
