/*
 * Serves FOSSIL calls from a map that holds one open SerialDevice per initialised port. A port
 * enters the map in init and leaves it in deinit; between the two, the calls share that device and
 * its input buffer. Without init, reading, writing and format calls do nothing or report nothing,
 * while setDtr and status open the device just for the call.
 */
#include "line/posix_fossil_driver.h"

#include <algorithm>

#include "system/stop_signals.h"

namespace tarnwell {

namespace {

constexpr uint16_t kStatusDataReady = 0x0100;
constexpr uint16_t kStatusRoomToSend = 0x2000;
constexpr uint16_t kStatusAllSent = 0x4000;
constexpr uint16_t kStatusAlwaysSet = 0x0008;

constexpr uint8_t kFlowXonXoffOut = 0x01;
constexpr uint8_t kFlowCtsRts = 0x02;
constexpr uint8_t kFlowXonXoffIn = 0x08;

bool hasDevice(int port) {
    return port >= 0;
}

std::string devicePathOfPort(int port) {
    // FOSSIL ports count from 0 and COM ports from 1, so port 0 is COM1.
    return comDevicePath(port + 1);
}

}  // namespace

SerialDevice* PosixFossilDriver::device(int port) {
    const auto found = devices_.find(port);
    return found == devices_.end() ? nullptr : found->second.get();
}

void PosixFossilDriver::setDtr(int port, bool raise) {
    if (!hasDevice(port)) return;
    auto apply = [raise](SerialDevice& line) {
        // Reads the register first so that only DTR changes and RTS keeps its present state.
        const uint8_t control = line.modemControl();
        line.setModemControl(raise ? (control | kModemControlDtr) : (control & ~kModemControlDtr));
    };
    if (SerialDevice* line = device(port)) {
        apply(*line);
        return;
    }
    SerialDevice probe;
    if (probe.open(devicePathOfPort(port), SerialDevice::OpenMode::Probe) == 0) apply(probe);
}

uint16_t PosixFossilDriver::init(int port) {
    if (!hasDevice(port)) return 0;
    // A second init keeps the open device, with its line format and the input already buffered;
    // opening it again would discard both.
    if (device(port) != nullptr) return kSignature;
    auto line = std::make_unique<SerialDevice>();
    if (line->open(devicePathOfPort(port), SerialDevice::OpenMode::Line) != 0) return 0;
    // Stored only after a successful open, so a port found in the map has had its device opened.
    devices_[port] = std::move(line);
    return kSignature;
}

void PosixFossilDriver::flowControl(int port, uint8_t mask) {
    if (SerialDevice* line = device(port)) {
        // The masked bits turn into bools here, so any nonzero result means on.
        line->setFlowControl(mask & kFlowCtsRts, mask & kFlowXonXoffOut, mask & kFlowXonXoffIn);
    }
}

void PosixFossilDriver::setLine(int port, uint8_t lineCode) {
    if (SerialDevice* line = device(port))
        line->applySettings(lineSettingsFromFossilCode(lineCode));
}

uint16_t PosixFossilDriver::status(int port) {
    uint16_t result = kStatusAlwaysSet;
    SerialDevice* line = device(port);
    // Declared outside the branch because line may point to it until the end of the function.
    SerialDevice probe;
    if (line == nullptr) {
        if (!hasDevice(port) ||
            probe.open(devicePathOfPort(port), SerialDevice::OpenMode::Probe) != 0) {
            return result;
        }
        // A probed port never reports waiting data, since nothing has been buffered for it;
        // carrier, room and drained output are still read from the device.
        line = &probe;
    } else if (line->hasInput()) {
        result |= kStatusDataReady;
    }
    // Once stopSignalled() is true, carrier reads as lost even on a live line, so a caller that
    // polls for carrier sees a hang-up.
    if (line->carrier() && !stopSignalled()) result |= kStatusCarrier;
    if (line->canWrite()) result |= kStatusRoomToSend;
    if (line->outputDrained()) result |= kStatusAllSent;
    return result;
}

uint16_t PosixFossilDriver::peek(int port) {
    SerialDevice* line = device(port);
    if (line == nullptr) return kNothingWaiting;
    const int next = line->peekByte();
    // peekByte gives -1 for no input and otherwise 0 to 255, so a real byte cannot be mistaken for
    // 0xFFFF.
    return next < 0 ? kNothingWaiting : static_cast<uint16_t>(next);
}

uint8_t PosixFossilDriver::receive(int port) {
    SerialDevice* line = device(port);
    // A 0 can also be a received byte; peek or status beforehand tells the two apart.
    if (line == nullptr || !line->waitForInput(kWaitLimit)) return 0;
    return line->readByte();
}

uint16_t PosixFossilDriver::writeBlock(int port, std::string_view bytes) {
    SerialDevice* line = device(port);
    if (line == nullptr) return 0;
    // The count is returned in 16 bits. Of 70000 bytes, 65535 at most are tried, and the caller
    // learns from the count where to go on.
    bytes = bytes.substr(0, std::min<size_t>(bytes.size(), 0xFFFF));
    return static_cast<uint16_t>(line->write(bytes, kWaitLimit).written);
}

void PosixFossilDriver::deinit(int port) {
    devices_.erase(port);
}

WakeSource PosixFossilDriver::wakeSource(int port) const {
    const auto found = devices_.find(port);
    return found == devices_.end() ? WakeSource{} : found->second->wakeSource();
}

void PosixFossilDriver::extendedLineControl(int port, const ExtendedLine& line) {
    SerialDevice* device = this->device(port);
    if (device == nullptr) return;
    // The break is switched even if the line format is then refused, as it is for a rate of 0.
    device->setBreak(line.breakOn);
    device->applySettings(lineSettingsFromExtendedLine(line));
}

}  // namespace tarnwell
