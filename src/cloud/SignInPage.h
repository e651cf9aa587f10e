#pragma once

#include "cloud/CloudProvider.h"

#include <QString>
#include <optional>

// The page the browser shows at the end of a sign-in: one self-contained
// English page (no outside files) that shows the provider's logo linked to
// the program's icon and then polls "/status" for the result. The account's
// label and any failure come from the provider, so the page's script sets
// them as text, never as markup.
namespace SignInPage {

QString html(const CloudProvider& provider, bool signedIn);
// The program's window icon at 88 × 88 as Base64 PNG; none without one.
// Made once per process, on the window's thread.
std::optional<QString> appIcon();

} // namespace SignInPage
