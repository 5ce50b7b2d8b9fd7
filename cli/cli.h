// SPDX-License-Identifier: MIT
#ifndef KELVARO_CLI_CLI_H
#define KELVARO_CLI_CLI_H
namespace kelvaro::cli {
}
#endif
