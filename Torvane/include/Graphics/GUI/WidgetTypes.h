#pragma once

namespace Torvane {

// Kinds of widget; the layout-file spellings are in Widget::widgetEnumMap.
enum WidgetType : int {
    WT_CLASSIC_CONTROLS = 0,
    WT_PUSH_BUTTON = 1,
    WT_TIMED_BUTTON = 2,
    WT_SPINNER = 3,
    WT_COLOR_PICKER = 4,
    WT_ICON_LIST = 5,
    WT_CANVAS = 6,
    WT_MANIPULATOR = 7,
    WT_TOGGLE = 8,
    WT_SLIDER = 9,
    WT_LABEL = 10,
    WT_PROGRESS_BAR = 11,
    WT_MOVING_TEXT_BOX = 12,
    WT_SLIDEWHEEL = 13,
    WT_SCROLLABLE_SET = 14,
    WT_SCROLLABLE_GROUP = 15,
    WT_GROUP = 16,
    WT_FINGER_CATCHER = 17,
    // Created from code only; layout files cannot name it.
    WT_NUMBER_SPINNER = 18,
};

// Screen orientation a widget is drawn for. The landscape values swap width
// and height in the bounding box.
enum WidgetOrientation : int {
    WO_PORTRAIT_DOWN = 0,
    WO_PORTRAIT = 1,
    WO_LANDSCAPE_DOWN = 2,
    WO_LANDSCAPE_UP = 3,
};

// How a finger changed hands, as reported to WidgetManagerEventHandler::handleFocus.
enum FocusEvent : int {
    FE_FINGER_DOWN = 0,
    FE_FINGER_ENTERED = 1,
    FE_FINGER_LEFT = 2,
    FE_FINGER_MOVED = 3,
    FE_FINGER_STAYED = 4,
    FE_FINGER_UP = 5,
    FE_FINGER_LOST = 6,
};

} // namespace Torvane
