// The text form of TvgPathData (its published Data) and the elliptical arcs of that text.
#include <cmath>
#include <optional>

#include "vg_path.h"
#include "vg_textforms.h"

namespace {

// A plain range test on ASCII digits, independent of the locale and well defined for negative char
// values.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The letter e is missing from the list on purpose: it belongs to numbers such as 1e-5 and must
// not be taken for a command.
bool IsCommandLetter(char c) {
    static const std::string_view letters = "zmlchvsqtaZMLCHVSQTA";
    return letters.find(c) != std::string_view::npos;
}

// A cursor over the command text. Readers return nothing when the text there is not a number.
class PathReader {
public:
    // The reader owns its text, so the caller's string may go away while the cursor is in use.
    explicit PathReader(std::string text) : s_(std::move(text)) {}

    // SetData compares this at the start and end of a round to see whether anything was consumed.
    size_t Position() const { return pos_; }
    bool AtEnd() const { return pos_ >= s_.size(); }
    // At the end this gives a zero character, which is neither a digit nor a minus, so the repeat
    // loops in SetData stop there without a check of their own.
    char Peek() const { return AtEnd() ? '\0' : s_[pos_]; }
    bool NumberFollows() const { return Peek() == '-' || IsDigit(Peek()); }

    // Takes a whole run of adjacent letters, so "zm 1,2" gives "zm" and the caller carries out
    // both in order. The result is empty when no letter follows, with only the blanks consumed.
    std::string Command() {
        SkipBlanks();
        const size_t start = pos_;
        while (!AtEnd() && IsCommandLetter(s_[pos_])) ++pos_;
        return s_.substr(start, pos_ - start);
    }

    std::optional<float> Number() { return Convert(NumberText()); }

    // Both numbers are taken from the text before either is converted, so a bad one leaves the
    // cursor after the whole point.
    std::optional<TvgPoint> Point() {
        SkipBlanksAndCommas();
        // With no text left the point reads as 0,0 and counts as read, so a letter at the very end
        // of the text still adds its segment.
        if (AtEnd()) return TvgPoint{};
        const std::string x = NumberText();
        SkipBlanksAndCommas();
        const std::string y = NumberText();
        SkipBlanksAndCommas();
        const auto vx = Convert(x), vy = Convert(y);
        if (!vx || !vy) return std::nullopt;
        return TvgPoint{*vx, *vy};
    }

private:
    void SkipBlanks() {
        while (!AtEnd() && s_[pos_] == ' ') ++pos_;
    }

    void SkipBlanksAndCommas() {
        while (!AtEnd() && (s_[pos_] == ' ' || s_[pos_] == ',')) ++pos_;
    }

    // Collects the characters a number may have and leaves their validity to Convert. The cursor
    // stops at the first other character, without skipping it.
    std::string NumberText() {
        SkipBlanks();
        const size_t start = pos_;
        while (!AtEnd()) {
            const char c = s_[pos_];
            // A minus belongs to the number only at its start or after an exponent's e. So "10-5"
            // splits into 10 and -5 with no separator, while "1e-5" stays one number.
            const bool minus = c == '-' && (pos_ == start || s_[pos_ - 1] == 'e');
            if (!(IsDigit(c) || c == '.' || c == 'e' || minus)) break;
            ++pos_;
        }
        return s_.substr(start, pos_ - start);
    }

    // Turns the conversion exception into an empty result, which is how SetData can give up one
    // command without throwing.
    static std::optional<float> Convert(const std::string& text) {
        try {
            return vgStrToFloat(text);
        } catch (const EvgConvertError&) {
            return std::nullopt;
        }
    }

    std::string s_;
    size_t pos_ = 0;
};

}  // namespace

// Writes absolute coordinates and capital letters only, each item followed by a blank. SetData
// reads the same letters back.
std::string TvgPathData::GetData() const {
    std::string out;
    auto point = [&out](TvgPoint p) { out += vgFloatToStr(p.X) + "," + vgFloatToStr(p.Y) + " "; };
    for (size_t i = 0; i < PathData.size(); ++i) {
        const TvgPathPoint& r = PathData[i];
        switch (r.Kind) {
        case vgPathPointMoveTo:
            out += "M ";
            point(r.Point);
            break;
        case vgPathPointLineTo:
            out += "L ";
            point(r.Point);
            break;
        case vgPathPointCurveTo:
            // A curve is written as C only when three curve records stand together. The index then
            // advances by two here and by one in the loop, which passes the whole group.
            if (i + 2 < PathData.size() && PathData[i + 1].Kind == vgPathPointCurveTo &&
                PathData[i + 2].Kind == vgPathPointCurveTo) {
                out += "C ";
                point(r.Point);
                point(PathData[i + 1].Point);
                point(PathData[i + 2].Point);
                i += 2;
            } else {
                // A group cut short (foreign records) is written as lines to its points.
                out += "L ";
                point(r.Point);
            }
            break;
        case vgPathPointClose: out += "Z "; break;
        }
    }
    return out;
}

namespace {

// The cubic curve that draws the same parabola: its control points two thirds of the way from each
// end towards the quadratic one.
void QuadTo(TvgPathData& Path, TvgPoint From, TvgPoint Control, TvgPoint End) {
    // From 0,0 with control 3,3 to 6,0 the cubic control points become 2,2 and 4,2.
    constexpr float k = 2.0f / 3.0f;
    Path.CurveTo({From.X + k * (Control.X - From.X), From.Y + k * (Control.Y - From.Y)},
                 {End.X + k * (Control.X - End.X), End.Y + k * (Control.Y - End.Y)}, End);
}

}  // namespace

// Works in rounds: a run of command letters is read, then each letter takes its own arguments from
// the shared cursor. A missing argument ends only that letter's work, and segments already added
// stay.
void TvgPathData::SetData(std::string_view Value) {
    std::string text;
    text.reserve(Value.size());
    for (char c : Value)
        if (c != '\t' && c != '\n' && c != '\r') text += c;
    // The vector is emptied directly because Clear() would fire OnChanged, and listeners would
    // then be told twice, the first time with an empty path.
    PathData.clear();
    PathReader in(std::move(text));
    // Of the last quadratic segment, for T (a point and a flag: GCC cannot follow an optional point
    // through the letter loop and warns it may be read uninitialised).
    TvgPoint quadControl;
    bool haveQuadControl = false;

    for (;;) {
        const size_t roundStart = in.Position();
        const std::string token = in.Command();
        for (char letter : token) {
            const bool relative = letter >= 'a' && letter <= 'z';
            bool quadratic = false;  // a following T mirrors this letter's control point
            switch (letter) {
            case 'Z':
            case 'z': ClosePath(); break;
            case 'M':
            case 'm':
            case 'L':
            case 'l': {
                const bool move = letter == 'M' || letter == 'm';
                bool first = true;
                // Further coordinate pairs repeat the command, and after a move they are lines: "M
                // 0,0 5,0 5,5" gives one move and two lines. The inner break leaves this loop, not
                // the letter loop.
                do {
                    const auto p = in.Point();
                    if (!p) break;
                    if (first && move)
                        relative ? MoveToRel(*p) : MoveTo(*p);
                    else
                        relative ? LineToRel(*p) : LineTo(*p);
                    first = false;
                } while (in.NumberFollows());
                break;
            }
            case 'C':
            case 'c':
                do {
                    const auto c1 = in.Point();
                    // Each point is read only if the one before it was good, so a single test of
                    // the last one covers the group.
                    const auto c2 = c1 ? in.Point() : std::nullopt;
                    const auto e = c2 ? in.Point() : std::nullopt;
                    if (!e) break;
                    relative ? CurveToRel(*c1, *c2, *e) : CurveTo(*c1, *c2, *e);
                } while (in.NumberFollows());
                break;
            case 'S':
            case 's':
                do {
                    const auto c2 = in.Point();
                    const auto e = c2 ? in.Point() : std::nullopt;
                    if (!e) break;
                    relative ? SmoothCurveToRel(*c2, *e) : SmoothCurveTo(*c2, *e);
                } while (in.NumberFollows());
                break;
            case 'H':
            case 'h':
                if (const auto x = in.Number()) relative ? HLineToRel(*x) : HLineTo(*x);
                break;
            case 'V':
            case 'v':
                if (const auto y = in.Number()) relative ? VLineToRel(*y) : VLineTo(*y);
                break;
            case 'Q':
            case 'q':
                do {
                    auto c = in.Point();
                    auto e = c ? in.Point() : std::nullopt;
                    if (!e) break;
                    const TvgPoint from = LastPoint();
                    // QuadTo and the remembered control point need absolute coordinates. Both
                    // points are offset from the same start, taken before the segment is added.
                    if (relative) {
                        c = TvgPoint{from.X + c->X, from.Y + c->Y};
                        e = TvgPoint{from.X + e->X, from.Y + e->Y};
                    }
                    QuadTo(*this, from, *c, *e);
                    quadControl = *c;
                    haveQuadControl = true;
                    quadratic = true;
                } while (in.NumberFollows());
                break;
            case 'T':
            case 't':
                do {
                    auto e = in.Point();
                    if (!e) break;
                    const TvgPoint from = LastPoint();
                    if (relative) e = TvgPoint{from.X + e->X, from.Y + e->Y};
                    // The previous quadratic segment's control point mirrored, else the current point.
                    const TvgPoint c =
                        haveQuadControl ? TvgPoint{2 * from.X - quadControl.X, 2 * from.Y - quadControl.Y} : from;
                    QuadTo(*this, from, c, *e);
                    quadControl = c;
                    haveQuadControl = true;
                    quadratic = true;
                } while (in.NumberFollows());
                break;
            case 'A':
            case 'a': {
                const auto radius = in.Point();
                const auto angle = radius ? in.Number() : std::nullopt;
                // The two flags are read as one point, X for the large arc and Y for the sweep,
                // and only the value 1 counts as set.
                const auto flags = angle ? in.Point() : std::nullopt;
                auto end = flags ? in.Point() : std::nullopt;
                if (!end) break;
                const TvgPoint from = LastPoint();
                if (relative) end = TvgPoint{from.X + end->X, from.Y + end->Y};
                AddArcSvg(from, *end, *radius, *angle, flags->X == 1, flags->Y == 1);
                break;
            }
            default: break;
            }
            // Any letter other than Q or T forgets the control point, so a T after a line does not
            // mirror an older curve.
            if (!quadratic) haveQuadControl = false;
        }
        // A round that moved the cursor nowhere met the end of the text or something that is not a
        // command. Without this exit the loop would never finish.
        if (in.Position() == roundStart) break;
    }
    DoChanged();
}

// Converts an arc given by its two ends into centre, start angle and sweep, then lets
// AppendArcPieces make the curves. The angle is in degrees, and P1 must be the current point
// because no move is added.
void TvgPathData::AddArcSvg(TvgPoint P1, TvgPoint P2, TvgPoint radius, float angle, bool largeArc, bool sweep) {
    double rx = std::fabs(radius.X), ry = std::fabs(radius.Y);
    if (rx == 0 || ry == 0 || P1 == P2) return;
    const double phi = vgDegToRad(angle);
    const double cp = std::cos(phi), sp = std::sin(phi);
    // Half the chord, turned into the ellipse's own axes, so the formulas below can treat the
    // ellipse as unrotated.
    const double dx = (P1.X - P2.X) / 2.0, dy = (P1.Y - P2.Y) / 2.0;
    const double x1 = cp * dx + sp * dy;
    const double y1 = -sp * dx + cp * dy;
    const double l = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    // Radii too small to span the ends are enlarged by the same factor. With radii of 1 and ends
    // 0,0 and 4,0, l is 4, both radii become 2 and the centre falls on the midpoint 2,0.
    if (l > 1) {
        rx *= std::sqrt(l);
        ry *= std::sqrt(l);
    }
    // Two ellipses of this size pass through both ends; the sign picks the centre that matches the
    // flags.
    const double sign = largeArc == sweep ? -1 : 1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    double q = den == 0 ? 0 : (rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1) / den;
    // After the enlargement above q should be zero, but rounding can make it slightly negative,
    // and its square root would then be NaN.
    if (q < 0 || !std::isfinite(q)) q = 0;
    const double k = sign * std::sqrt(q);
    const double cx1 = k * rx * y1 / ry;
    const double cy1 = -k * ry * x1 / rx;
    const double cx = cp * cx1 - sp * cy1 + (P1.X + P2.X) / 2.0;
    const double cy = sp * cx1 + cp * cy1 + (P1.Y + P2.Y) / 2.0;

    // Dividing by the radii maps the ellipse to the unit circle, where u points to the start and v
    // to the end.
    const double ux = (x1 - cx1) / rx, uy = (y1 - cy1) / ry;
    const double vx = (-x1 - cx1) / rx, vy = (-y1 - cy1) / ry;
    const double ul = std::hypot(ux, uy), vl = std::hypot(vx, vy);
    if (ul == 0 || vl == 0) return;
    // Rounding can push a cosine just past 1, for which acos has no result.
    auto clampedAcos = [](double x) { return std::acos(std::fmax(-1.0, std::fmin(1.0, x))); };
    double theta1 = clampedAcos(ux / ul);
    if (uy < 0) theta1 = -theta1;
    double dtheta = clampedAcos((ux * vx + uy * vy) / (ul * vl));
    if (ux * vy - uy * vx < 0) dtheta = -dtheta;
    // The angle found is the shorter way round. If its direction disagrees with the sweep flag, a
    // full turn is added or taken off: -90 degrees with sweep set becomes 270.
    if (!sweep && dtheta > 0)
        dtheta -= 2 * M_PI;
    else if (sweep && dtheta < 0)
        dtheta += 2 * M_PI;

    // Remembers where the new records begin, so the transformation below leaves the earlier path
    // alone.
    const size_t first = PathData.size();
    AppendArcPieces({0, 0}, {float(rx), float(ry)}, vgRadToDeg(float(theta1)), vgRadToDeg(float(dtheta)));
    TvgMatrix move = IdentityMatrix;
    move.m31 = float(cx);
    move.m32 = float(cy);
    // The pieces were made around the origin on unrotated axes. They are rotated first and moved
    // second; the other order would swing the centre around the origin as well.
    const TvgMatrix m = vgMatrixMultiply(vgCreateRotationMatrix(float(phi)), move);
    for (size_t i = first; i < PathData.size(); ++i)
        PathData[i].Point = vgPointFromVector(vgVectorTransform(vgVectorFromPoint(PathData[i].Point), m));
}
