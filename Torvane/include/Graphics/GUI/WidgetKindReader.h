#pragma once

namespace Torvane {

class Widget;
class WidgetAttributeReader;

// Applies the attributes of a layout-file entry to a widget: first those of
// the widget's kind, then those of the widget base. An attribute that is
// absent either keeps the widget's setting or sets the kind's default, as
// each kind's layout attributes are defined.
class WidgetKindReader {
public:
    // `parent` is the entry's parent widget or null; the icon list places
    // itself by it.
    static void apply(const WidgetAttributeReader& reader, Widget* widget, Widget* parent);
    static void readBase(const WidgetAttributeReader& reader, Widget* widget);

private:
    static void _readPushButton(const WidgetAttributeReader& reader, Widget* widget);
    static void _readTimedButton(const WidgetAttributeReader& reader, Widget* widget);
    static void _readSpinner(const WidgetAttributeReader& reader, Widget* widget);
    static void _readColorPicker(const WidgetAttributeReader& reader, Widget* widget);
    static void _readIconList(const WidgetAttributeReader& reader, Widget* widget, Widget* parent);
    static void _readCanvas(const WidgetAttributeReader& reader, Widget* widget);
    static void _readToggle(const WidgetAttributeReader& reader, Widget* widget);
    static void _readSlider(const WidgetAttributeReader& reader, Widget* widget);
    static void _readLabel(const WidgetAttributeReader& reader, Widget* widget);
    static void _readProgressBar(const WidgetAttributeReader& reader, Widget* widget);
    static void _readMovingTextBox(const WidgetAttributeReader& reader, Widget* widget);
    static void _readSlideWheel(const WidgetAttributeReader& reader, Widget* widget);
};

} // namespace Torvane
