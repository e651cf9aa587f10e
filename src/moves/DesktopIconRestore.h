#pragma once

#include <QString>
#include <functional>
#include <map>
#include <vector>

// Undo of a Desktop line-up hands the saved icon positions here. The Desktop
// line-up installs the real restore; until then putting such a batch back
// only marks it undone.
namespace DesktopIconRestore {

using Positions = std::map<QString, std::vector<int>>;

void setHandler(std::function<void(const Positions&)> handler);
void restore(const Positions& positions);

} // namespace DesktopIconRestore
