#pragma once

// The browser's log: every line of engine::Log into the page's console at its own level, so
// that a console filtered to warnings and errors shows only those.
void LogToPageConsole();
