// The current drawing port over a window's backing image. Lines are set
// pixel by pixel so that they follow the classic rules exactly: the end pixel
// of a line is left out, dashes and dots run on along the line.
#include "ui/Windows/Gfx.h"

#include "foundation/System/PlatformServices.h"
#include "ui/Windows/Screens.h"
#include "ui/Windows/UiWindows.h"
#include "ui/qt/Bitmaps.h"
#include "ui/qt/Cursors.h"
#include "ui/qt/DialogWindow.h"
#include "ui/qt/QtText.h"
#include "ui/qt/WindowRegistry.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRegion>
#include <QScreen>

#include <cstdlib>
#include <optional>

// A context stands either for a window or for a screen. The port's own context carries the window
// with screen -1, and one from CreateScreenDC carries a screen index with a null window.
struct UiDrawContext {
    UiWindow window = nullptr;
    int32_t screen = -1;
};

// A heap copy of the port's clipping, handed out by GfxSaveClip and deleted by GfxRestoreClip.
struct UiClipRegion {
    std::optional<QRegion> region;
};

namespace {

// The state of the one current port, shared by all the drawing calls. An unset clip means no
// clipping at all, which is not the same as an empty region.
struct Port {
    UiWindow window = nullptr;
    UiDrawContext context;
    GfxColor fore{0, 0, 0};
    GfxColor back{255, 255, 255};
    // 1 is solid, 2 dashed, 3 dotted (see PatternOn). GfxSetPort does not reset it, so a style
    // carries over to the next window.
    int32_t penStyle = 1;
    QPoint pen;
    std::optional<QRegion> clip;
};

Port g_port;

QColor QColorOf(const GfxColor& c) { return QColor(c.red, c.green, c.blue); }

// The window is looked up from its handle at each use instead of being kept as a pointer, so
// drawing into a port whose window is gone does nothing.
DialogWindow* PortWindow()
{
    return g_port.window != nullptr ? UiDialogWindowOf(g_port.window) : nullptr;
}

// A painter on the port's image with the port's clipping, or none.
class PortPainter {
public:
    PortPainter() : window_(PortWindow())
    {
        if (window_ == nullptr) return;
        painter_.begin(&window_->Backing());
        painter_.setRenderHint(QPainter::Antialiasing, false);
        painter_.setRenderHint(QPainter::TextAntialiasing, false);
        if (g_port.clip.has_value()) painter_.setClipRegion(*g_port.clip);
    }
    ~PortPainter()
    {
        // The painter must end before ShowDrawn, so that the image is no longer being painted when
        // it is brought to the screen. Each drawing call therefore shows its result by itself.
        if (window_ == nullptr) return;
        painter_.end();
        window_->ShowDrawn();
    }
    explicit operator bool() const { return window_ != nullptr; }
    QPainter& operator*() { return painter_; }
    QPainter* operator->() { return &painter_; }

private:
    DialogWindow* window_;
    QPainter painter_;
};

QPoint PointOf(GfxPoint point) { return QPoint(GfxPointH(point), GfxPointV(point)); }

// Pen patterns of one-pixel dashed and dotted lines (on, off).
bool PatternOn(int32_t style, int step)
{
    // A dash is 18 pixels on and 6 off: steps 0 to 17 are set, 18 to 23 left out, and 24 starts
    // the next dash.
    if (style == 2) return step % 24 < 18;
    if (style == 3) return step % 6 < 3;
    return true;
}

// Bresenham's algorithm with one error term for all directions; dx is kept positive and dy
// negative. From (0,0) to (3,1) the error starts at 2 and the pixels set are (0,0), (1,0) and
// (2,1); the loop stops on reaching (3,1) without setting it. A line whose ends coincide sets
// nothing.
void DrawLine(QPainter& painter, QPoint from, QPoint to)
{
    const QColor color = QColorOf(g_port.fore);
    int x = from.x(), y = from.y();
    const int dx = std::abs(to.x() - x), dy = -std::abs(to.y() - y);
    const int sx = x < to.x() ? 1 : -1, sy = y < to.y() ? 1 : -1;
    int error = dx + dy;
    int step = 0;
    while (x != to.x() || y != to.y()) {
        // The step also counts the pixels left out, as the pattern would otherwise never leave its
        // gap. It starts at 0 for each line, so the pattern begins anew at every corner of a
        // frame.
        if (PatternOn(g_port.penStyle, step)) painter.fillRect(QRect(x, y, 1, 1), color);
        ++step;
        const int e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            x += sx;
        }
        if (e2 <= dx) {
            error += dx;
            y += sy;
        }
    }
}

// Right and bottom are exclusive here: left 2 and right 5 give a width of 3, the pixels 2 to 4.
QRect QRectOf(const GfxRect& rect)
{
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

QFont FontOfKind(int32_t kind)
{
    QFont font;
    switch (kind) {
    case 0:
        font = QFont(QStringLiteral("DejaVu Sans"), 10);
        font.setBold(true);
        break;
    case 1:
        font = QFont(QStringLiteral("DejaVu Sans Mono"), 9);
        break;
    case 4:
        font = QFont(QStringLiteral("DejaVu Sans"), 8);
        break;
    default:
        // Other kinds take the font of the port's window just as it is, without the hinting and
        // antialiasing settings below. Only without a window does the fixed font apply.
        if (DialogWindow* window = PortWindow()) return window->font();
        font = QFont(QStringLiteral("DejaVu Sans"), 8);
    }
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

} // namespace

// ---- geometry --------------------------------------------------------------

void GfxSetRGB(GfxColor* out, uint8_t red, uint8_t green, uint8_t blue)
{
    if (out != nullptr) *out = GfxColor{red, green, blue};
}

void GfxSetPoint(GfxPoint* out, int32_t h, int32_t v)
{
    if (out != nullptr) *out = GfxMakePoint(h, v);
}

// All four edges count as inside: with left 0 and right 10 a point at h 10 is a hit, although
// GfxFillRect paints only 0 to 9.
bool GfxPointInRect(GfxPoint point, const GfxRect* rect)
{
    if (rect == nullptr) return false;
    const int h = GfxPointH(point), v = GfxPointV(point);
    return rect->left <= h && h <= rect->right && rect->top <= v && v <= rect->bottom;
}

// Each side moves inwards, so the width shrinks by twice dh: 0 to 10 inset by 2 becomes 2 to 8.
// Negative values enlarge the rectangle. Nothing stops the sides from crossing.
void GfxInsetRect(GfxRect* rect, int32_t dh, int32_t dv)
{
    if (rect == nullptr) return;
    rect->left = static_cast<int16_t>(rect->left + dh);
    rect->right = static_cast<int16_t>(rect->right - dh);
    rect->top = static_cast<int16_t>(rect->top + dv);
    rect->bottom = static_cast<int16_t>(rect->bottom - dv);
}

void GfxOffsetRect(GfxRect* rect, int32_t dh, int32_t dv)
{
    if (rect == nullptr) return;
    rect->left = static_cast<int16_t>(rect->left + dh);
    rect->right = static_cast<int16_t>(rect->right + dh);
    rect->top = static_cast<int16_t>(rect->top + dv);
    rect->bottom = static_cast<int16_t>(rect->bottom + dv);
}

// Gives the size of the primary screen as a rectangle at the origin, not its place on the desktop.
void GfxGetScreenRect(GfxRect* out)
{
    if (out == nullptr) return;
    TMultiScreenHandler screens;
    GfxRect rect{};
    for (int32_t i = 0; i < screens.GetScreenCount(); ++i)
        if (screens.Screens()[static_cast<size_t>(i)].primary) screens.GetScreenRect(i, &rect);
    // A rectangle still all zero means that no screen gave a primary one; the first screen then
    // stands in.
    if (rect == GfxRect{}) screens.GetScreenRect(0, &rect);
    *out = GfxRect{0, 0, static_cast<int16_t>(rect.bottom - rect.top), static_cast<int16_t>(rect.right - rect.left)};
}

void GfxGetMouse(GfxPoint* out)
{
    if (out == nullptr) return;
    int32_t x = 0, y = 0;
    PlatformMousePosition(&x, &y);
    *out = GfxMakePoint(x, y);
}

UiWindow UiWindowFromPoint(GfxPoint point)
{
    return UiHandleOfWidget(QApplication::widgetAt(PointOf(point)));
}

// ---- port ------------------------------------------------------------------

void GfxSetPort(UiWindow window)
{
    // Selecting the current window again keeps its colours, clipping and pen position. A null
    // window always goes on, so the clipping and pen are reset even if no port was set.
    if (window == g_port.window && window != nullptr) return;
    g_port.window = window;
    g_port.context = UiDrawContext{window, -1};
    g_port.clip.reset();
    g_port.pen = QPoint();
    if (window != nullptr) {
        g_port.fore = GfxColor{0, 0, 0};
        g_port.back = GfxColor{255, 255, 255};
    }
}

UiWindow GfxGetPort() { return g_port.window; }

// This points into the port itself: the next change of port alters what it says, and GfxDeleteDC
// leaves it alone.
UiDC GfxGetDC() { return g_port.window != nullptr ? &g_port.context : nullptr; }

void GfxSetForeColor(const GfxColor* color)
{
    if (color != nullptr) g_port.fore = *color;
}

void GfxGetForeColor(GfxColor* out)
{
    if (out != nullptr) *out = g_port.fore;
}

void GfxSetBackColor(const GfxColor* color)
{
    if (color != nullptr && g_port.window != nullptr) g_port.back = *color;
}

void GfxGetBackColor(GfxColor* out)
{
    // Without a port the output is left untouched, so the caller has to give it a value
    // beforehand.
    if (out != nullptr && g_port.window != nullptr) *out = g_port.back;
}

void GfxSetPenStyle(int32_t style)
{
    if (style >= 1 && style <= 3) g_port.penStyle = style;
}

void GfxSetPixel(GfxPoint point)
{
    PortPainter painter;
    if (painter) painter->fillRect(QRect(PointOf(point), QSize(1, 1)), QColorOf(g_port.fore));
}

void GfxMoveTo(GfxPoint point)
{
    if (g_port.window != nullptr) g_port.pen = PointOf(point);
}

// The end pixel is left to the next line, which starts there, so chained calls set each joint
// once. If the window is gone the pen stays where it was.
void GfxLineTo(GfxPoint point)
{
    PortPainter painter;
    if (!painter) return;
    DrawLine(*painter, g_port.pen, PointOf(point));
    g_port.pen = PointOf(point);
}

void GfxLine(GfxPoint from, GfxPoint to)
{
    PortPainter painter;
    if (painter) DrawLine(*painter, PointOf(from), PointOf(to));
}

void GfxFrameRect(const GfxRect* rect)
{
    PortPainter painter;
    if (!painter || rect == nullptr) return;
    // The sides run round through the corner pixels, each leaving its last pixel to the next side.
    // A 4 by 3 rectangle gets 2 + 3 + 2 + 3 = 10 pixels, its whole border with no corner set
    // twice. In a 1 by 1 rectangle the corners coincide and nothing is drawn.
    const QPoint a(rect->left, rect->top), b(rect->left, rect->bottom - 1), c(rect->right - 1, rect->bottom - 1),
        d(rect->right - 1, rect->top);
    DrawLine(*painter, a, b);
    DrawLine(*painter, b, c);
    DrawLine(*painter, c, d);
    DrawLine(*painter, d, a);
}

void GfxFrameOval(const GfxRect* rect)
{
    PortPainter painter;
    if (!painter || rect == nullptr) return;
    painter->setPen(QPen(QColorOf(g_port.fore), 0));
    painter->setBrush(Qt::NoBrush);
    // Qt's outline reaches one pixel past the right and bottom of the rectangle it is given, so
    // that is taken off to keep the oval within rect.
    painter->drawEllipse(QRectOf(*rect).adjusted(0, 0, -1, -1));
}

void GfxPaintOval(const GfxRect* rect)
{
    PortPainter painter;
    if (!painter || rect == nullptr) return;
    painter->setPen(QPen(QColorOf(g_port.fore), 0));
    painter->setBrush(QColorOf(g_port.fore));
    painter->drawEllipse(QRectOf(*rect).adjusted(0, 0, -1, -1));
}

void GfxFillRect(const GfxRect* rect)
{
    PortPainter painter;
    if (painter && rect != nullptr) painter->fillRect(QRectOf(*rect), QColorOf(g_port.fore));
}

void GfxEraseRect(const GfxRect* rect)
{
    PortPainter painter;
    if (painter && rect != nullptr) painter->fillRect(QRectOf(*rect), QColorOf(g_port.back));
}

void GfxFillPolygon(int32_t count, const GfxPoint* points)
{
    PortPainter painter;
    if (!painter || points == nullptr || count < 2) return;
    QPolygon polygon;
    for (int32_t i = 0; i < count; ++i) polygon << PointOf(points[i]);
    // Without a pen only the inside is filled and no outline widens the shape. Two points pass the
    // check above but enclose no area.
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColorOf(g_port.fore));
    painter->drawPolygon(polygon);
}

void GfxClipRect(GfxPoint topLeft, GfxPoint bottomRight, int32_t mode)
{
    DialogWindow* window = PortWindow();
    if (window == nullptr) return;
    // QRect includes its second corner while bottomRight is exclusive, hence the 1 taken off:
    // (0,0) to (10,10) covers 10 by 10 pixels.
    const QRegion rect(QRect(PointOf(topLeft), PointOf(bottomRight) - QPoint(1, 1)));
    // An unclipped port counts as clipped to its whole window, so that mode 1 has an area to cut
    // the rectangle from.
    const QRegion current = g_port.clip.value_or(QRegion(window->rect()));
    switch (mode) {
    case 0: g_port.clip = current.intersected(rect); break;
    case 1: g_port.clip = current.subtracted(rect); break;
    case 2: g_port.clip = rect; break;
    default: break;
    }
}

UiClipRegion* GfxSaveClip()
{
    // Null stands for "not clipped", and GfxRestoreClip reads it the same way.
    if (!g_port.clip.has_value()) return nullptr;
    auto* saved = new UiClipRegion;
    saved->region = g_port.clip;
    return saved;
}

void GfxRestoreClip(UiClipRegion* region)
{
    if (region == nullptr) {
        g_port.clip.reset();
        return;
    }
    // The region goes to the port current now, not to the one it was saved from. It is deleted
    // here, so a saved region may be restored only once.
    g_port.clip = region->region;
    delete region;
}

void GfxDrawText(GfxPoint topLeft, GfxPoint bottomRight, const char* text, int32_t, int32_t backgroundMode,
                 int32_t fontKind, int32_t alignment)
{
    PortPainter painter;
    if (!painter || text == nullptr) return;
    const QRect rect(PointOf(topLeft), PointOf(bottomRight) - QPoint(1, 1));
    const QFont font = FontOfKind(fontKind);
    painter->setFont(font);
    // The background fills the whole box, not just the space behind the letters.
    if (backgroundMode == 1) painter->fillRect(rect, QColorOf(g_port.back));
    painter->setPen(QColorOf(g_port.fore));
    // Text too wide for the box loses its end to an ellipsis; it is measured with the same font
    // that draws it.
    const QString elided = QFontMetrics(font).elidedText(UiTextToQt(text), Qt::ElideRight, rect.width());
    const Qt::Alignment align = alignment == 1 ? Qt::AlignRight : alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    painter->drawText(rect, static_cast<int>(align | Qt::AlignTop | Qt::TextSingleLine), elided);
}

bool GfxGetPixelOf(UiWindow window, int32_t x, int32_t y, GfxColor* out)
{
    DialogWindow* dialogWindow = UiDialogWindowOf(window);
    if (dialogWindow == nullptr || out == nullptr) return false;
    const QImage& image = dialogWindow->Backing();
    const qreal ratio = image.devicePixelRatio();
    // The coordinates are logical while the image holds device pixels: at a ratio of 2 the point
    // (10,5) reads the pixel (20,10).
    const QPoint device(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
    if (!image.rect().contains(device)) return false;
    const QColor color = image.pixelColor(device);
    *out = GfxColor{static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()),
                    static_cast<uint8_t>(color.blue())};
    // A fully transparent pixel gives false, though its colour has been written to out by then.
    return color.alpha() != 0;
}

// ---- screen contexts -------------------------------------------------------

UiDC TMultiScreenHandler::CreateScreenDC(int32_t position) const
{
    // The caller owns the new context and frees it with GfxDeleteDC; a position outside the
    // screens gives null.
    if (position < 0 || position >= GetScreenCount()) return nullptr;
    auto* dc = new UiDrawContext;
    dc->screen = position;
    return dc;
}

void GfxDeleteDC(UiDC dc)
{
    // The port's context is a member of g_port and not from the heap, so deleting it would be
    // undefined behaviour.
    if (dc != nullptr && dc != &g_port.context) delete dc;
}

int32_t GfxScreenOfDC(UiDC dc) { return dc != nullptr ? dc->screen : -1; }

UiWindow UiWindowOfDC(UiDC context) { return context != nullptr ? context->window : nullptr; }

bool UiPortClip(QRegion* out)
{
    // False means that the port is unclipped or out is null; out is then left as it was.
    if (!g_port.clip.has_value() || out == nullptr) return false;
    *out = *g_port.clip;
    return true;
}

// ---- cursors ---------------------------------------------------------------

int32_t CursorResourceOfKind(int32_t kind)
{
    // Kinds 12 to 15 share the resources of 3 to 6. The result 0 says that the kind has no
    // resource here.
    switch (kind) {
    case 3:
    case 12: return 901;
    case 4:
    case 13: return 904;
    case 5:
    case 14: return 902;
    case 6:
    case 15: return 903;
    case 7: return 908;
    case 8: return 905;
    case 9: return 906;
    case 10: return 907;
    case 16: return 909;
    case 17: return 910;
    default: return 0;
    }
}

// Without a window system (the instrument library in a program without one)
// there is no cursor, and Qt refuses to make one.
static bool HaveCursors() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

static void SetFrontCursor(const QCursor& cursor)
{
    // The cursor goes to the active window only; with none active the call has no effect.
    if (QWidget* window = QApplication::activeWindow()) window->setCursor(cursor);
}

void CursorSetWait()
{
    // The check has to come first, as passing the shape already constructs a QCursor.
    if (HaveCursors()) SetFrontCursor(Qt::WaitCursor);
}

void CursorSetArrow()
{
    if (HaveCursors()) SetFrontCursor(Qt::ArrowCursor);
}

void CursorSetKind(int32_t kind)
{
    // Kind 1 is treated as kind 0.
    if (HaveCursors()) SetFrontCursor(UiCursorOfKind(kind == 1 ? 0 : kind));
}
