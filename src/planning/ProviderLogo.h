#pragma once

// The cloud providers whose logo the program draws, for synced folders and
// linked accounts alike.
enum class ProviderLogo { googleDrive, oneDrive, dropbox, iCloud, box };
