// The layout text widget: a wide text in a bitmap font inside a layout object's box, with numbered
// placeholders ("%1" ...), colour tags in angle brackets, line breaks ("<br>"), word wrapping at a
// width (character wrapping for languages written without spaces), alignment, a font pixel height,
// a drop shadow or outline and optional sizing of the widget to its text. The text is cut into
// runs: pieces drawn in one style at one place.
#pragma once

#include "framework/engFontManager.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engRequestParam.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class engFont;

class engLayoutText : public engLayoutObject
{
public:
    // Effect types ("effectType"): the text drawn once more beneath, black, displaced by (2, 2),
    // or four more times around it.
    enum Effect : int32_t
    {
        kEffectNone = 0,
        kEffectShadow = 1,
        kEffectOutline = 4,
    };
    // Expand modes ("expand"): what the widget does with the size of its arranged text.
    enum Expand : int32_t
    {
        kExpandNotify = 0,
        kExpandWidth = 1,
        kExpandHeight = 2,
        kExpandBoth = 3,
        kExpandShrink = 4,
        kExpandNone = 5,
    };
    static constexpr int32_t kHorizontalMask = 0xF;
    static constexpr int32_t kVerticalShift = 15;
    static constexpr int32_t kVerticalMask = 0x78000;
    // The event that carries the text's size to the layout (expand mode 0).
    static constexpr int32_t kSizeEvent = 10;

    // One piece of text in one style. x, y: inside the arranged block while runs are built, after
    // Arrange the offset from the widget's world position.
    struct Run
    {
        std::u16string text;
        float x = 0, y = 0;
        float width = 0, height = 0;
        engColorTag style;
        int32_t lineEnd = 0;
        // The font's width of the text when wrapping measured it, else -1 (Arrange measures it).
        int32_t textWidth = -1;
    };

    engLayoutText();
    ~engLayoutText() override;

    virtual void SetFont(const std::string& name);
    virtual const std::string& GetFont() const { return m_fontName; }
    virtual void SetHorizontalAlign(int32_t value);
    virtual int32_t GetHorizontalAlign() const { return m_align & kHorizontalMask; }
    virtual void SetVerticalAlign(int32_t value);
    virtual int32_t GetVerticalAlign() const { return (m_align >> kVerticalShift) & 0xF; }
    virtual void SetAlign(int32_t packed);
    virtual int32_t GetAlign() const { return m_align; }
    virtual void SetWidth(int32_t pixels);
    virtual int32_t GetWidth() const { return m_width; }
    virtual void SetHeight(int32_t pixels);
    virtual int32_t GetHeight() const { return m_height; }
    virtual void SetText(const std::u16string& text);
    virtual const std::u16string& GetText() const { return m_text; }
    virtual void SetStringId(int32_t id);
    virtual int32_t GetStringId() const { return m_stringId; }
    virtual void SetEffectType(int32_t type) { m_effectType = type; }
    virtual int32_t GetEffectType() const { return m_effectType; }
    // Clamped to 0..255.
    virtual void SetEffectValue(int32_t value);
    virtual int32_t GetEffectValue() const { return m_effectValue; }
    // The text of the placeholder "%n".
    virtual void SetArgument(int32_t n, const std::u16string& text);
    // Whether argument n is set and reads text (no copy made).
    bool HasArgument(int32_t n, std::u16string_view text) const;
    virtual std::u16string GetArgument(int32_t n) const;
    virtual void SetExpand(int32_t mode);
    virtual int32_t GetExpand() const { return m_expand; }
    virtual void SetSpacing(int32_t pixels);
    virtual int32_t GetSpacing() const { return m_spacing; }
    // Parses the text into runs, wraps, arranges and applies the expand mode.
    virtual void Rebuild();
    // Places the runs; needs a font.
    virtual void Arrange();
    virtual void UpdateScale();
    // Adds a piece of text in a style, wrapping it at the width.
    virtual void AddRun(std::u16string_view text, const engColorTag& style);
    // The last run ends its line.
    virtual void BreakLine();
    virtual void ApplyExpand();

    int32_t GetElementCount() const override { return m_glyphCount; }
    void LoadXml(const engXmlNode& element) override;
    void SaveXml(engXmlNode& element) const override;
    void OnColorChanged() override;

    engFont* GetFontObject() const { return m_font; }
    bool IsLocalised() const { return m_localised != 0; }
    vec2f GetTextScale() const { return {m_scaleX, m_scaleY}; }
    vec2f GetTextSize() const { return {m_textWidth, m_textHeight}; }
    int GetRunCount() const { return m_runCount; }
    const Run& GetRun(int index) const { return m_runs[static_cast<size_t>(index)]; }

    // The framework's switch for languages written without spaces between words: the text then
    // wraps at any character instead of at spaces. The game sets it when the language changes.
    static void SetCharacterWrap(bool on) { s_characterWrap = on; }
    static bool IsCharacterWrap() { return s_characterWrap; }

protected:
    void CopyFrom(const engLayoutObject& source) override;
    // Called after a colour change altered runs; nothing here.
    virtual void OnRunsRecoloured() {}
    virtual void OnRunsRecolouredAfter() {}
    // Called at the end of Arrange with the number of runs.
    virtual void OnArranged(int /*runCount*/) {}

    bool OnInit() override { return true; }
    void OnTransformChanged() override { Arrange(); }
    void OnDraw() override;
    void OnDrawDebug() override;
    bool OnLoadResources() override;
    void OnRefreshText() override;
    void OnCustomRequest(const engRequest& request) override;

    // The string table's text of the string id, when the widget is localised and has one.
    void TakeLocalisedText();
    // The offset of a drawn copy of the text turned by the world angle and scaled by the world scale.
    vec2f EffectOffset(float dx, float dy) const;
    // Draws one run's text beneath or as itself.
    void DrawRun(const Run& run, const vec2f& offset) const;

    std::string m_fontName = "system";
    engFont* m_font = nullptr;
    std::u16string m_text;
    int32_t m_effectType = kEffectNone;
    int32_t m_effectValue = 0;
    // Runs are reused from one rebuild to the next, so that an unchanged text allocates nothing.
    std::vector<Run> m_runs;
    int m_runCount = 0;
    int32_t m_align = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    uint8_t m_localised = 1;
    int32_t m_stringId = -1;
    float m_scaleX = 1.0f, m_scaleY = 1.0f;
    float m_textWidth = 0, m_textHeight = 0;
    int32_t m_expand = kExpandNotify;
    int32_t m_spacing = 0;
    uint8_t m_tags = 1;
    float m_lineX = 0;
    engColorTag m_baseStyle;
    // One placeholder's text by its number.
    struct Argument
    {
        int32_t n = 0;
        std::u16string text;
    };
    // The placeholders' texts in ascending order of their number. The first few live in the
    // widget itself and every entry keeps its text's storage, so that a text given its first
    // arguments in play (a row of a list that shows for the first time) takes no storage for them.
    class ArgumentList
    {
    public:
        size_t size() const { return m_count; }
        const Argument& operator[](size_t i) const { return i < kInline ? m_inline[i] : m_more[i - kInline]; }
        // The argument of the number; null when it is not set.
        const Argument* Find(int32_t n) const;
        // Sets the argument of the number, which takes its place in the order when it is new.
        void Set(int32_t n, const std::u16string& text);

    private:
        static constexpr size_t kInline = 2;
        Argument& At(size_t i) { return i < kInline ? m_inline[i] : m_more[i - kInline]; }
        Argument m_inline[kInline];
        std::vector<Argument> m_more;
        size_t m_count = 0;
    };
    ArgumentList m_arguments;
    std::vector<engColorTag> m_styleStack;
    int32_t m_glyphCount = 0;

private:
    // The value of the size event and the text of an integer request, kept between requests.
    engRequestParam m_sizeValue;
    std::u16string m_requestText;
    // Working buffers of Rebuild and AddRun, kept between calls.
    std::u16string m_work;
    std::u16string m_piece;
    std::string m_tagName;
    std::vector<float> m_lineWidths;
    // Of the piece being wrapped: m_pen[k], how far the pen has moved before unit k (kerning
    // included); m_lastWidth[k], the width of unit k when it ends a text.
    std::vector<int64_t> m_pen;
    std::vector<int32_t> m_lastWidth;

    Run& NextRun();
    // Measures every unit of text into m_pen and m_lastWidth.
    void MeasureUnits(std::u16string_view text);
    // The font's width of the units [from, to) of the measured text.
    int32_t MeasuredWidth(size_t from, size_t to) const;
    // The runs' sizes and places inside the block; answers the widest line.
    float Measure();
    enum TagKind
    {
        kNotTag,
        kBreakTag,
        kOpenTag,
        kCloseTag,
    };
    // What the text between angle brackets is; tag: the colour tag's index for the open and
    // close tags. An empty text and a name no colour tag has are no tags (they do nothing).
    TagKind ClassifyTag(std::u16string_view body, int32_t& tag);
    void ApplyTag(TagKind kind, int32_t tag);

    static bool s_characterWrap;
};
