// SPDX-License-Identifier: MIT
// The main window is added here.
