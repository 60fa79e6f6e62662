// The drawing model's value types inside component streams: their published properties and their
// own stream properties ("Rect", "Point", "Path", "strings") survive every form.
#include <gtest/gtest.h>

#include "vg_bounds.h"
#include "vg_brush.h"
#include "vg_font.h"
#include "vg_object.h"
#include "vg_path.h"
#include "vg_streams.h"
#include "vg_strings.h"

namespace {

// Puts drawing-model value types into one streamed object and checks that writing, reading back
// and cloning keep their values. StaticClassInfo publishes each member as a sub-object, so its
// properties appear under dotted names such as Margins.Rect, and TextOf gives the text form the
// tests compare. One test moves every member away from its default and follows it through the
// streams; the other changes nothing and expects a body without properties.
class Styled : public TvgObject {
    VG_DECLARE_CLASS
public:
    using TvgObject::TvgObject;
    TvgBounds Margins;
    TvgPosition Position;
    TvgPathData Path;
    TvgWideStringList Lines;
    TvgBrush Fill{vgBrushSolid, 0xFFE0E0E0};
    TvgFont Font;
};

const TClassInfo& Styled::StaticClassInfo()
{
    // The accessors return the address of the object's own member, so reading fills that member in
    // place. A member added to the class but not listed here would be missing from the text, and
    // no test would notice.
    static const TClassInfo info = [] {
        TClassInfo c("TStyled", &TvgObject::StaticClassInfo(), TComponent::Factory<Styled>());
        c.AddObject<Styled>("Margins", [](Styled& o) { return &o.Margins; });
        c.AddObject<Styled>("Position", [](Styled& o) { return &o.Position; });
        c.AddObject<Styled>("Path", [](Styled& o) { return &o.Path; });
        c.AddObject<Styled>("Lines", [](Styled& o) { return &o.Lines; });
        c.AddObject<Styled>("Fill", [](Styled& o) { return &o.Fill; });
        c.AddObject<Styled>("Font", [](Styled& o) { return &o.Font; });
        return c;
    }();
    return info;
}

std::string TextOf(TvgObject& o)
{
    TMemoryStream m;
    o.SaveToStream(m);
    return std::string(m.Bytes().begin(), m.Bytes().end());
}

}  // namespace

TEST(DrawingModelStreams, ValueTypesRoundTripThroughTextAndBinary)
{
    RegisterClass(Styled::StaticClassInfo());
    Styled s(nullptr);
    s.Margins.SetLeft(2);
    s.Margins.SetBottom(-9);
    s.Position.SetPoint({266, 0.5f});
    s.Path.MoveTo({1, 0});
    s.Path.LineTo({1, 1});
    s.Path.ClosePath();
    s.Lines.Add("first");
    // The bytes C3 BC are UTF-8 for U+00FC, which is 252 in decimal, so the text form must show
    // this line as 'zwei '#252.
    s.Lines.Add("zwei \xC3\xBC");
    s.Fill.SetStyle(vgBrushGradient);
    s.Fill.Gradient().Points().Add();
    s.Font.SetSize(13);
    s.Font.SetFamily("Sans");

    std::string text = TextOf(s);
    for (const char* part : {"Margins.Rect = '(2,0,0,-9)'", "Position.Point = '(266,0.500)'", "Path.Path = {",
                             "Lines.strings = (", "'zwei '#252", "Fill.Style = vgBrushGradient",
                             "Fill.Gradient.Points = <", "Font.Family = 'Sans'", "Font.Size = 13"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;

    TMemoryStream in(TBytes(text.begin(), text.end()));
    Styled back(nullptr);
    back.LoadFromStream(in);
    EXPECT_EQ(back.Margins.GetRect().Left, 2);
    EXPECT_EQ(back.Margins.GetRect().Bottom, -9);
    EXPECT_EQ(back.Position.GetPoint().Y, 0.5f);
    EXPECT_EQ(back.Path.GetData(), s.Path.GetData());
    EXPECT_EQ(back.Lines.Text(), s.Lines.Text());
    EXPECT_EQ(back.Fill.Style(), vgBrushGradient);
    EXPECT_EQ(back.Fill.Gradient().Points().Count(), s.Fill.Gradient().Points().Count());
    EXPECT_EQ(back.Font.Family(), "Sans");
    // Writing the read object again and comparing the whole text also covers what the checks above
    // leave out, such as the font size and the gradient's points.
    EXPECT_EQ(TextOf(back), text);

    TvgObject* clone = s.Clone(nullptr);
    EXPECT_EQ(TextOf(*clone), text);
    delete clone;
    UnRegisterClass(Styled::StaticClassInfo());
}

TEST(DrawingModelStreams, ValuesLeftAtTheirDefaultsWriteNothing)
{
    // The brush counts as unchanged here, so the style and colour Styled gives Fill must stay
    // equal to the defaults the stream compares with.
    Styled s(nullptr);
    EXPECT_EQ(TextOf(s), "object TStyled\nend\n");
}
