// The values of bookreviews that vary by installation: build settings (CMake
// cache variables, see bookreviews/CMakeLists.txt), never literals in the code.
// Each returns a static string, valid for the whole run.
#pragma once

// The first command-line argument that starts the review window in editor
// mode (BOOKREVIEWS_EDITOR_MODE_CODE).
const char *EditorModeCode();

// The credits of the about window: who built the database and wrote most of
// the reviews, and who helped (BOOKREVIEWS_CREDITS_TEXT).
const char *CreditsText();
// The magazine's notice with its editor's contact (BOOKREVIEWS_MAGAZINE_TEXT).
const char *MagazineText();

// The reviewer's name, nickname, online account and postal address, one line
// each for street, postcode and town, and country (BOOKREVIEWS_REVIEWER_*).
const char *ReviewerName();
const char *ReviewerNickname();
const char *ReviewerAccount();
const char *ReviewerStreet();
const char *ReviewerTown();
const char *ReviewerCountry();

// Where the latest updates of the database are published
// (BOOKREVIEWS_UPDATES_ADDRESS).
const char *UpdatesAddress();
