/*
 * Builds the presenters for the four notice types and hands them to the centre. For each type,
 * create makes the object, loads its layout, finds the label where the layout has several widgets,
 * and sets the transitions. The layout has to come first, because the start positions are worked
 * out from its measured height and buildUI clears the label. registerPresenters then passes
 * ownership to the centre, or deletes what the centre refuses.
 */
#include "Screens/Notifications/NotificationPresenter.h"

#include "Graphics/GUI/Widget_Label.h"
#include "Math/AABB.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "Screens/Notifications/HDAssetsNotification.h"
#include "Screens/Notifications/IAPNotification.h"
#include "Screens/Notifications/Notification.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Utilities/Logger.h"

namespace Rururuvo {

// These strings are the keys under which the centre finds its presenters. NotificationSingleton
// spells out "standard" and "hd_assets" itself, so a change to either value has to be made there
// too.
const char* const NotificationPresenter::STANDARD = "standard";
const char* const NotificationPresenter::HD_ASSETS = "hd_assets";
const char* const NotificationPresenter::IAP_TOLVEK = "iap_tolvek_advertisement";
const char* const NotificationPresenter::IAP_MYSTERY = "iap_mystery_advertisement";

namespace {

// The main menu's version line: 14 points high, 1 above the bottom edge.
const float kVersionLineClearance = 16.0f;

const char* const kSlideIn = "/Curves/Notifications/SlideInBottomPosY.xml";
const char* const kPopIn = "/Curves/zero_to_one_with_bounce.xml";
const char* const kPopOut = "/Curves/ease_out.xml";

Torvane::SharedPtr<Torvane::Curve> curve(const char* path)
{
    // If the handle is still empty afterwards, the transition treats it as an absent curve.
    Torvane::SharedPtr<Torvane::Curve> loaded;
    Torvane::CurveManager::getManager()->getCurve(&loaded, path, Torvane::SharedPtr<Torvane::Callback>());
    return loaded;
}

float layoutHeight(Notification& presenter)
{
    const Torvane::AABB area = presenter.mWidgetMgr.getBoundingArea();
    return area.Max.y - area.Min.y;
}

// Rises from just below the bottom edge by one layout height.
void slideIn(Notification& presenter)
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    Notification::NotificationTransitionBehavior in;
    in.mPosYCurve = curve(kSlideIn);
    // Half a layout height below the edge: on a screen 768 high a layout of 100 gets y 818, and a
    // rise of one height brings it to 718.
    in.mPosition = Torvane::Vector2(screen.x * 0.5f, screen.y + layoutHeight(presenter) * 0.5f);
    in.calcTransitionLength();
    // No out behaviour is set, so its length stays 0 and the notice leaves by running this
    // transition backwards.
    presenter.mInBehavior = in;
}

// Pops up with a bounce over the bottom edge and shrinks away.
void popInAndOut(Notification& presenter)
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    Notification::NotificationTransitionBehavior in;
    in.mScaleXCurve = curve(kPopIn);
    // Both axes share one curve, which keeps the proportions while the notice grows.
    in.mScaleYCurve = in.mScaleXCurve;
    in.mPosition = Torvane::Vector2(screen.x * 0.5f, screen.y - layoutHeight(presenter) * 0.5f);
    // The curve's values are multiplied by this base, so 1 leaves the size to the curve alone.
    in.mScale = Torvane::Vector2(1.0f, 1.0f);
    in.calcTransitionLength();
    presenter.mInBehavior = in;

    // An out length above 0 makes update use these curves for leaving instead of reversing the
    // entry.
    Notification::NotificationTransitionBehavior out;
    out.mScaleXCurve = curve(kPopOut);
    out.mScaleYCurve = out.mScaleXCurve;
    out.mScale = Torvane::Vector2(1.0f, 1.0f);
    out.calcTransitionLength();
    presenter.mOutBehavior = out;
}

// Must follow buildUI, which sets mLabel to null. The label also ends up null if widget 1 is not a
// Widget_Label.
void labelFromWidgetOne(Notification& presenter)
{
    presenter.mLabel = dynamic_cast<Torvane::Widget_Label*>(presenter.mWidgetMgr.getWidget(1));
}

} // namespace

// The caller owns the result. An unknown type is logged and gives null.
Notification* NotificationPresenter::create(const std::string& type)
{
    Notification* presenter = nullptr;
    if (type == STANDARD) {
        presenter = new Notification();
        presenter->buildUI("/Data/Notifications/Standard_Notification.xml");
        slideIn(*presenter);
    } else if (type == HD_ASSETS) {
        presenter = new HDAssetsNotification();
        presenter->buildUI("/Data/Notifications/HD_Assets_notification.xml");
        labelFromWidgetOne(*presenter);
        slideIn(*presenter);
        // The offer waits on the main menu: it stands above the menu's
        // version line along the bottom edge instead of hiding it.
        presenter->mInBehavior.mPosition.y -= kVersionLineClearance;
    } else if (type == IAP_TOLVEK || type == IAP_MYSTERY) {
        presenter = new IAPNotification();
        presenter->buildUI(type == IAP_TOLVEK ? "/Data/Notifications/IAP_Tolvek_Popup_Notification.xml"
                                              : "/Data/Notifications/IAP_Mystery_Popup_Notification.xml");
        labelFromWidgetOne(*presenter);
        popInAndOut(*presenter);
    } else {
        Torvane::Logger::printf("QLH", Torvane::Logger::SEVERITY_ERROR, "no notification presenter of type '%s'\n",
                                type.c_str());
    }
    return presenter;
}

void NotificationPresenter::registerPresenters(const std::vector<std::string>& types)
{
    NotificationSingleton* centre = NotificationSingleton::getInstancePtr();
    for (const std::string& type : types) {
        Notification* presenter = create(type);
        // addNotification returns false when the type is already held. The new presenter then
        // still belongs to this function and is deleted; a type listed twice is built twice and
        // the second one is dropped here.
        if (presenter && !centre->addNotification(type, presenter))
            delete presenter;
    }
}

std::vector<std::string> NotificationPresenter::allTypes()
{
    return {STANDARD, HD_ASSETS, IAP_TOLVEK, IAP_MYSTERY};
}

} // namespace Rururuvo
