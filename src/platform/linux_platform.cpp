#include "platform/linux_platform.h"

#include "platform/console_factory.h"

namespace tarnwell {

LinuxPlatform::LinuxPlatform() : LinuxPlatform(makeConsole()) {}

LinuxPlatform::LinuxPlatform(std::unique_ptr<Console> console)
    : console_(std::move(console)), platform_{*console_, clock_, files_, com_, com_, fossil_} {}

}  // namespace tarnwell
