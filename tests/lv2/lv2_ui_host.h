/*
 * Finds one UI of a plug-in, loads its library, instantiates it, and then drives it while keeping
 * what it sends back. All the setup happens in the UiInstance constructor, which stops at the
 * first step that fails; callers test the object before using it. Data flows to the UI through
 * portEvent, idle, resize and the option setters, and comes back through C callbacks that append
 * to the public record. Those callbacks find their object by a stored pointer to it, so an
 * instance has to stay where it was built.
 */
#pragma once

// The tests' LV2 UI host: lilv finds a plug-in's UI in the shipped bundle
// and says whether an X11 host supports it; the UI binary is loaded from
// the URI lilv gives, through its lv2ui_descriptor, and instantiated as an
// embedding host does: ui:parent (a window of the test's own), ui:resize
// and ui:touch (recorded), ui:idleInterface, urid:map, and the options with
// ui:scaleFactor; data-access and instance-access when the test gives a
// plug-in instance. The write function records every port write.

#include <dlfcn.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/data-access/data-access.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/ui/ui.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lv2/console_readout.h"
#include "lv2/meter_readout.h"
#include "editor/editor.h"
#include "lv2_host.h"

namespace lv2_test {

struct PortWrite {
    std::uint32_t port;
    std::uint32_t size;
    std::uint32_t format;
    // Stays 0 unless the write was exactly four bytes with a buffer, so check size and format
    // before trusting it.
    float value;
};

struct Touch {
    std::uint32_t port;
    bool grabbed;
};

// What a UI told its host.
struct UiRecord {
    std::vector<PortWrite> writes;
    std::vector<Touch> touches;
    // In order of arrival; the last entry is the size the UI asked for most recently.
    std::vector<std::pair<int, int>> sizes;  // through ui:resize
};

// The plug-in's one UI as lilv sees it.
inline const LilvUI* pluginUi(const World& world, const char* pluginUri, LilvUIs*& all)
{
    // Set first, so a caller can free the collection without checking which step failed.
    all = nullptr;
    const LilvPlugin* plugin = world.plugin(pluginUri);
    if (!plugin)
        return nullptr;
    all = lilv_plugin_get_uis(plugin);
    // The returned UI belongs to the collection, so the caller frees it only after the last use of
    // the UI. With none or with two UIs the result is null, though the collection may still be set
    // and need freeing.
    return all && lilv_uis_size(all) == 1 ? lilv_uis_get(all, lilv_uis_begin(all)) : nullptr;
}

// The host's side of one UI instance.
struct UiFeatureChoice {
    bool parent = true;
    bool resize = true;
    bool touch = true;
    bool options = true;
    // The plug-in instance the UI belongs to: data-access hands its
    // descriptor's extension_data, instance-access its handle; null leaves
    // the feature out.
    const LV2_Descriptor* dataAccess = nullptr;
    LV2_Handle instance = nullptr;
};

class UiInstance {
public:
    // instantiateAs replaces the plug-in URI given to instantiate, but not the one used for the
    // lookup, so a test can offer the UI a plug-in it does not belong to.
    UiInstance(const World& world, UridMap& urids, const char* pluginUri, std::uintptr_t parent, double scale,
               UiFeatureChoice choice = {}, const char* instantiateAs = nullptr)
        : scale_(static_cast<float>(scale))
    {
        LilvUIs* uis = nullptr;
        const LilvUI* ui = pluginUi(world, pluginUri, uis);
        if (ui) {
            // Copied into a string because the node goes away with the collection below.
            uiUri_ = lilv_node_as_uri(lilv_ui_get_uri(ui));
            char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
            char* bundle = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(ui)), nullptr);
            // lilv returns null for a URI it cannot turn into a path, and a std::string must not
            // be assigned from null.
            binaryPath_ = binary ? binary : "";
            bundlePath_ = bundle ? bundle : "";
            lilv_free(binary);
            lilv_free(bundle);
        }
        lilv_uis_free(uis);
        if (uiUri_.empty())
            return;
        // RTLD_NOW makes an unresolved symbol fail here instead of in a later call; RTLD_LOCAL
        // keeps the library's symbols from resolving those of others.
        library_ = dlopen(binaryPath_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library_)
            return;
        using Entry = const LV2UI_Descriptor* (*)(std::uint32_t);
        const auto entry = reinterpret_cast<Entry>(dlsym(library_, "lv2ui_descriptor"));
        // The library ends its list with a null descriptor. A missing entry point skips the loop,
        // which leaves descriptor_ null.
        for (std::uint32_t i = 0; entry && entry(i); ++i)
            if (uiUri_ == entry(i)->URI)
                descriptor_ = entry(i);
        if (!descriptor_)
            return;

        // Lambdas without captures convert to the C function pointers LV2 expects; the object
        // travels as the handle instead.
        resize_ = {this, [](LV2UI_Feature_Handle h, int width, int height) {
                       static_cast<UiInstance*>(h)->record.sizes.emplace_back(width, height);
                       return 0;
                   }};
        touch_ = {this, [](LV2UI_Feature_Handle h, std::uint32_t port, bool grabbed) {
                      static_cast<UiInstance*>(h)->record.touches.push_back({port, grabbed});
                  }};
        // The option holds the address of scale_, not its value, which is why the scale is a
        // member.
        options_[0] = {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_UI__scaleFactor), sizeof scale_,
                       urids.map(LV2_ATOM__Float), &scale_};
        // A zeroed entry ends the option array.
        options_[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
        // Carries no data: its presence alone promises that the host will call idle.
        features_.push_back({LV2_UI__idleInterface, nullptr});
        features_.push_back({LV2_URID__map, urids.mapData()});
        if (choice.parent)
            features_.push_back({LV2_UI__parent, reinterpret_cast<void*>(parent)});
        if (choice.resize)
            features_.push_back({LV2_UI__resize, &resize_});
        if (choice.touch)
            features_.push_back({LV2_UI__touch, &touch_});
        if (choice.options)
            features_.push_back({LV2_OPTIONS__options, options_});
        if (choice.dataAccess) {
            dataAccess_.data_access = choice.dataAccess->extension_data;
            features_.push_back({LV2_DATA_ACCESS_URI, &dataAccess_});
        }
        if (choice.instance)
            features_.push_back({LV2_INSTANCE_ACCESS_URI, choice.instance});
        // Addresses are taken only once features_ is complete, since a push_back could move its
        // elements and leave earlier pointers dangling.
        for (const LV2_Feature& f : features_)
            featureList_.push_back(&f);
        featureList_.push_back(nullptr);

        // The UI may already call back from inside this call, when handle_ is still null; record
        // is constructed by then. A null result means the UI refused.
        handle_ = descriptor_->instantiate(descriptor_, instantiateAs ? instantiateAs : pluginUri,
                                           bundlePath_.c_str(), &UiInstance::write, this, &widget_,
                                           featureList_.data());
        if (handle_) {
            // Each of these may be null when the UI lacks the interface; the wrappers below check
            // for that.
            idle_ = static_cast<const LV2UI_Idle_Interface*>(descriptor_->extension_data(LV2_UI__idleInterface));
            show_ = static_cast<const LV2UI_Show_Interface*>(descriptor_->extension_data(LV2_UI__showInterface));
            uiResize_ = static_cast<const LV2UI_Resize*>(descriptor_->extension_data(LV2_UI__resize));
            uiOptions_ = static_cast<const LV2_Options_Interface*>(descriptor_->extension_data(LV2_OPTIONS__interface));
        }
    }
    UiInstance(const UiInstance&) = delete;
    UiInstance& operator=(const UiInstance&) = delete;
    ~UiInstance()
    {
        // Cleanup runs code in the library, so it has to come before dlclose. The features and
        // options are members and outlive both.
        if (handle_)
            descriptor_->cleanup(handle_);
        if (library_)
            dlclose(library_);
    }

    explicit operator bool() const { return handle_ != nullptr; }
    const std::string& uiUri() const { return uiUri_; }
    const std::string& binaryPath() const { return binaryPath_; }
    // True while the object itself tests false means the UI was found and loaded but refused to
    // instantiate.
    bool loaded() const { return descriptor_ != nullptr; }
    std::uintptr_t widget() const { return reinterpret_cast<std::uintptr_t>(widget_); }

    // Needs a live handle. Size and format can be set to values the UI should ignore, but only one
    // float stands behind the pointer, so a size above 4 would describe bytes that are not there.
    void portEvent(std::uint32_t port, float value, std::uint32_t format = 0, std::uint32_t size = sizeof(float))
    {
        descriptor_->port_event(handle_, port, size, format, &value);
    }
    // -1 means no idle interface; otherwise the UI's own answer, where nonzero says it has closed.
    int idle() { return idle_ ? idle_->idle(handle_) : -1; }
    // What the editor's meters show (lv2/meter_readout.h); false if it cannot say.
    bool meters(float (&values)[12]) const
    {
        const auto* readout =
            static_cast<const VelmoraLv2MeterReadout*>(descriptor_->extension_data(VELMORA_LV2_METER_READOUT));
        return readout && readout->read && readout->read(handle_, values, 12) == 0;
    }
    const VelmoraLv2ConsoleReadout* consoleReadout() const
    {
        return static_cast<const VelmoraLv2ConsoleReadout*>(descriptor_->extension_data(VELMORA_LV2_CONSOLE_READOUT));
    }
    // What the console view shows (lv2/console_readout.h); "" if it cannot say.
    std::string consoleText() const
    {
        const VelmoraLv2ConsoleReadout* readout = consoleReadout();
        std::string text(velmora::editor::kConsoleReadoutCapacity, '\0');
        if (!readout || !readout->text || readout->text(handle_, &text[0], std::uint32_t(text.size())) != 0)
            return "";
        // Cuts the buffer at the first zero byte: "view", a tab, "console" and a newline leave 13
        // characters.
        text.resize(std::strlen(text.c_str()));
        return text;
    }
    // The rows the UI gives its editor, with its own row's id in seat.
    std::vector<velmora::ConsoleRow> consoleRows(velmora::ConsoleCursors& cursors, std::uint64_t& seat,
                                                 std::size_t* live = nullptr) const
    {
        std::vector<velmora::ConsoleRow> rows(velmora::kConsoleRowsMax);
        const VelmoraLv2ConsoleReadout* readout = consoleReadout();
        // Stays 0 when there is no readout to fill it in.
        seat = 0;
        const std::size_t count = readout && readout->rows ? readout->rows(handle_, rows.data(), rows.size(), &cursors, &seat) : 0;
        if (live)
            *live = count;
        // live keeps the count as returned, while the vector is capped at its capacity: a count of
        // 2 gives two rows, one above kConsoleRowsMax gives kConsoleRowsMax.
        rows.resize(std::min(count, rows.size()));
        return rows;
    }
    int show() { return show_ ? show_->show(handle_) : -1; }
    int hide() { return show_ ? show_->hide(handle_) : -1; }
    // The host resizes the UI through the UI's own interface.
    int resize(int width, int height) { return uiResize_ ? uiResize_->ui_resize(handle_, width, height) : -1; }
    // The host changes the scale factor after instantiation.
    std::uint32_t setScale(UridMap& urids, float scale)
    {
        if (!uiOptions_)
            return LV2_OPTIONS_ERR_UNKNOWN;
        // These entries point at the parameter, so they hold only during the call. scale_ keeps
        // the value from construction.
        const LV2_Options_Option options[] = {
            {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_UI__scaleFactor), sizeof scale, urids.map(LV2_ATOM__Float),
             &scale},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        return uiOptions_->set(handle_, options);
    }

    // The host tells the UI the rate the plug-in runs at (param:sampleRate).
    std::uint32_t setSampleRate(UridMap& urids, float rate)
    {
        if (!uiOptions_)
            return LV2_OPTIONS_ERR_UNKNOWN;
        const LV2_Options_Option options[] = {
            {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_PARAMETERS__sampleRate), sizeof rate, urids.map(LV2_ATOM__Float),
             &rate},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        return uiOptions_->set(handle_, options);
    }

    // Grows until a test clears it by assigning an empty record, as is done between drags.
    UiRecord record;

private:
    static void write(LV2UI_Controller controller, std::uint32_t port, std::uint32_t size, std::uint32_t format,
                      const void* buffer)
    {
        // Writes of another size are still recorded, with value 0, so a test can see them.
        PortWrite w{port, size, format, 0.0f};
        if (size == sizeof w.value && buffer)
            std::memcpy(&w.value, buffer, sizeof w.value);
        static_cast<UiInstance*>(const_cast<void*>(controller))->record.writes.push_back(w);
    }

    float scale_;
    std::string uiUri_;
    std::string binaryPath_;
    std::string bundlePath_;
    void* library_ = nullptr;
    const LV2UI_Descriptor* descriptor_ = nullptr;
    LV2UI_Handle handle_ = nullptr;
    LV2UI_Widget widget_ = nullptr;
    // From here to featureList_ is the storage the UI was given pointers to; it must not move or
    // change while the handle lives.
    LV2UI_Resize resize_{};
    LV2UI_Touch touch_{};
    LV2_Options_Option options_[2]{};
    LV2_Extension_Data_Feature dataAccess_{};
    std::vector<LV2_Feature> features_;
    std::vector<const LV2_Feature*> featureList_;
    const LV2UI_Idle_Interface* idle_ = nullptr;
    const LV2UI_Show_Interface* show_ = nullptr;
    const LV2UI_Resize* uiResize_ = nullptr;
    const LV2_Options_Interface* uiOptions_ = nullptr;
};

}  // namespace lv2_test
