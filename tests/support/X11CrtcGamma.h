// The gamma ramp of a real X server's first active output, set and read
// through RandR, for the tests that run under a private X server. Under any
// other window system there is no such output.
#pragma once
#include <QGuiApplication>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace x11_gamma {

struct CrtcOutput {
    xcb_connection_t* connection = nullptr;
    xcb_randr_crtc_t crtc = XCB_NONE;
    std::string name;  // the RandR output name
    int size = 0;      // entries per channel of the CRTC's ramp
};

// The first output that drives a CRTC; crtc is XCB_NONE when there is none.
inline CrtcOutput FirstCrtcOutput()
{
    CrtcOutput found;
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) return found;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return found;
    xcb_connection_t* connection = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_randr_get_screen_resources_current_reply_t* resources = xcb_randr_get_screen_resources_current_reply(
        connection, xcb_randr_get_screen_resources_current(connection, root), nullptr);
    if (resources == nullptr) return found;
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources);
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources);
    for (int i = 0; i < count && found.crtc == XCB_NONE; ++i) {
        xcb_randr_get_output_info_reply_t* info = xcb_randr_get_output_info_reply(
            connection, xcb_randr_get_output_info(connection, outputs[i], resources->config_timestamp), nullptr);
        if (info == nullptr) continue;
        if (info->crtc != XCB_NONE) {
            found.crtc = info->crtc;
            found.name.assign(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info)),
                              xcb_randr_get_output_info_name_length(info));
        }
        free(info);
    }
    free(resources);
    if (found.crtc == XCB_NONE) return found;
    found.connection = connection;
    xcb_randr_get_crtc_gamma_size_reply_t* size =
        xcb_randr_get_crtc_gamma_size_reply(connection, xcb_randr_get_crtc_gamma_size(connection, found.crtc), nullptr);
    if (size != nullptr) found.size = size->size;
    free(size);
    return found;
}

// Sets the CRTC's ramp (three tables of the CRTC's size) and waits until the
// server has taken it.
inline bool SetCrtcRamp(const CrtcOutput& output, const std::vector<uint16_t>& red,
                        const std::vector<uint16_t>& green, const std::vector<uint16_t>& blue)
{
    if (output.connection == nullptr || red.size() != static_cast<size_t>(output.size)) return false;
    xcb_generic_error_t* error = xcb_request_check(
        output.connection, xcb_randr_set_crtc_gamma_checked(output.connection, output.crtc,
                                                            static_cast<uint16_t>(output.size), red.data(),
                                                            green.data(), blue.data()));
    const bool taken = error == nullptr;
    free(error);
    return taken;
}

// A ramp of the CRTC's size: entry i of channel c is f(c, i).
template <class Function>
inline std::vector<uint16_t> Table(const CrtcOutput& output, int channel, Function f)
{
    std::vector<uint16_t> table(static_cast<size_t>(output.size));
    for (int i = 0; i < output.size; ++i) table[static_cast<size_t>(i)] = f(channel, i);
    return table;
}

} // namespace x11_gamma
