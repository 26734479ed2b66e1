#pragma once

#include <QImage>
#include <QStringList>
#include <functional>

// The camera module's side: Qt Multimedia's video devices, in a module of their own that the
// program loads with its first camera window, so that a start goes without Qt Multimedia and the
// libraries it brings. Plain C++ across the module's edge: no Qt object crosses it.
namespace qv::utilities {

class CameraDevices {
public:
    virtual ~CameraDevices() = default;
    virtual QStringList devices() const = 0;  // friendly names, in the system's order
    virtual bool select(int index) = 0;
    virtual bool start() = 0;
    virtual void pause() = 0;  // freezes the picture
    virtual void stop() = 0;
    virtual QImage frame() const = 0;
    // Each new picture while running, on the thread that made this object.
    std::function<void(const QImage&)> frameChanged;
};

// The module's file name (without suffix), beside the program, and its one entry point, which
// returns a new object the caller owns.
inline constexpr char kCameraModule[] = "quarvel_camera";
inline constexpr char kCameraModuleEntry[] = "quarvel_camera_devices";
using CameraModuleEntry = CameraDevices* (*)();

}  // namespace qv::utilities
