#pragma once

// The longest a test waits for something that is sure to come. It only ends
// a hang, so it leaves room for a sanitizer build on a machine that runs
// twice as many programs as it has cores: a test passes by what it waits
// for, never by how soon.
inline constexpr int kWaitBoundMs = 60000;
