// Shapes that the painter draws with GDI+: rounded boxes and the skin's vector images.
#include "skin_shapes_win32.h"

#include <algorithm>
#include <vector>

namespace skin {

using namespace Gdiplus;

// Gdiplus::ARGB uses the same 0xAARRGGBB layout, so the value passes straight through.
Color Argb(std::uint32_t argb) { return Color(static_cast<ARGB>(argb)); }

// The radius is clamped to half of the width and half of the height so that the corner arcs never
// overlap. A 20×10 box with radius 8 gets radius 5, which gives fully round ends. The four arcs go
// clockwise from the top-left corner, and the path joins them with straight edges.
void RoundedPath(GraphicsPath& path, REAL x, REAL y, REAL w, REAL h, REAL radius) {
    radius = std::min({radius, w / 2, h / 2});
    if (radius <= 0.5f) {
        path.AddRectangle(RectF(x, y, w, h));
        return;
    }
    const REAL d = radius * 2;
    path.AddArc(x, y, d, d, 180, 90);
    path.AddArc(x + w - d, y, d, d, 270, 90);
    path.AddArc(x + w - d, y + h - d, d, d, 0, 90);
    path.AddArc(x, y + h - d, d, d, 90, 90);
    path.CloseFigure();
}

void FillRounded(Graphics& g, const Rect& r, REAL radius, std::uint32_t argb) {
    SolidBrush brush(Argb(argb));
    // Small radii skip building a path and fill a plain rectangle.
    if (radius <= 0.5f) {
        g.FillRectangle(&brush, r.x, r.y, r.w, r.h);
        return;
    }
    GraphicsPath path;
    RoundedPath(path, REAL(r.x), REAL(r.y), REAL(r.w), REAL(r.h), radius);
    g.FillPath(&brush, &path);
}

void StrokeRounded(Graphics& g, const Rect& r, REAL radius, std::uint32_t argb, REAL width,
                   bool dashed) {
    Pen pen(Argb(argb), width);
    if (dashed) pen.SetDashStyle(DashStyleDash);
    GraphicsPath path;
    // Inset by half the pen so the line lies inside and on whole pixels.
    const REAL inset = width / 2;
    // With width 2 on a box at 0,0 sized 10×10, the path is 1,1 sized 8×8. The pen's 2 pixels,
    // centred on the path, then cover exactly pixels 0–1 and 8–9.
    RoundedPath(path, r.x + inset, r.y + inset, r.w - width, r.h - width, radius);
    g.DrawPath(&pen, &path);
}

// Replays the steps in order, carrying pen and brush state from step to step. The state starts as
// a black 1-pixel stroke that is on and a transparent fill that is off. Coordinates are offsets
// from (x, y).
void DrawVectorImage(Graphics& g, const ImageDef& img, REAL x, REAL y, std::uint32_t fore) {
    Pen pen(Color(255, 0, 0, 0), 1);
    pen.SetStartCap(LineCapRound);
    pen.SetEndCap(LineCapRound);
    pen.SetLineJoin(LineJoinRound);
    SolidBrush brush(Color(0, 0, 0, 0));
    bool stroke = true, fill = false;
    for (const ImageOp& op : img.ops) {
        const std::vector<float>& v = op.v;
        const Color c = Argb(op.useFore ? fore : op.color);
        std::vector<PointF> points;
        // Points are built for every step, but only line, polygon and polyline use them. A
        // trailing odd coordinate is ignored.
        for (size_t i = 0; i + 1 < v.size(); i += 2) points.emplace_back(x + v[i], y + v[i + 1]);
        GraphicsPath path;
        switch (op.op) {
            case ImageOp::kStroke:
                // Style steps change state only; `continue` skips drawing them.
                pen.SetColor(c), pen.SetWidth(op.width), stroke = true;
                continue;
            case ImageOp::kFill:
                brush.SetColor(c), fill = true;
                continue;
            case ImageOp::kNoStroke:
                stroke = false;
                continue;
            case ImageOp::kNoFill:
                fill = false;
                continue;
            case ImageOp::kLine:
                path.AddLine(points[0], points[1]);
                break;
            case ImageOp::kRect:
                path.AddRectangle(RectF(x + v[0], y + v[1], v[2], v[3]));
                break;
            case ImageOp::kRoundRect:
                RoundedPath(path, x + v[0], y + v[1], v[2], v[3], v[4]);
                break;
            case ImageOp::kEllipse:
                path.AddEllipse(RectF(x + v[0], y + v[1], v[2], v[3]));
                break;
            case ImageOp::kArc:
                path.AddArc(RectF(x + v[0], y + v[1], v[2], v[3]), v[4], v[5]);
                break;
            case ImageOp::kPolygon:
                path.AddPolygon(points.data(), INT(points.size()));
                break;
            case ImageOp::kPolyline:
                path.AddLines(points.data(), INT(points.size()));
                break;
        }
        // Open shapes are never filled, even when a fill is on. The stroke is drawn after the
        // fill, so the outline lies on top.
        const bool closed =
            op.op != ImageOp::kLine && op.op != ImageOp::kArc && op.op != ImageOp::kPolyline;
        if (fill && closed) g.FillPath(&brush, &path);
        if (stroke) g.DrawPath(&pen, &path);
    }
}

}  // namespace skin
