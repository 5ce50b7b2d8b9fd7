// SPDX-License-Identifier: MIT
// The information windows are added here.
