#pragma once

// The game's store links, build settings (VORTALUX_APP_ID, VORTALUX_REVIEW_URL,
// VORTALUX_DEVELOPER_URL in CMake), and their web forms for where no store app takes them
// (VORTALUX_REVIEW_WEB_URL, VORTALUX_DEVELOPER_WEB_URL; empty: none).
#ifndef VORTALUX_APP_ID
#define VORTALUX_APP_ID "com.vortalux.classicslots"
#endif
#ifndef VORTALUX_REVIEW_URL
#define VORTALUX_REVIEW_URL "market://details?id=" VORTALUX_APP_ID
#endif
#ifndef VORTALUX_DEVELOPER_URL
#define VORTALUX_DEVELOPER_URL "market://search?q=pub:Vortalux"
#endif
#ifndef VORTALUX_REVIEW_WEB_URL
#define VORTALUX_REVIEW_WEB_URL ""
#endif
#ifndef VORTALUX_DEVELOPER_WEB_URL
#define VORTALUX_DEVELOPER_WEB_URL ""
#endif
