/*
 * Builds widgets in one pass over a streaming XML reader, making each widget as its element is met
 * and writing its properties through Qt's meta-object system. FormReader holds the reader and a
 * failure flag that, once set, stays set. Each Read method consumes its element up to the
 * element's end. Read and ReadWidget stop on the flag, so one element that is not understood
 * discards the whole tree. The first top-level widget becomes the window, and the tab order is set
 * only after the whole form has been read.
 */
#include "app/form_builder.h"

#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <QXmlStreamReader>

#include <memory>
#include <optional>

namespace {

// Any other class name gives null, which ReadWidget turns into a failure.
QWidget* NewWidget(QStringView className, QWidget* parent) {
    if (className == u"QWidget") return new QWidget(parent);
    if (className == u"QLabel") return new QLabel(parent);
    if (className == u"QLineEdit") return new QLineEdit(parent);
    if (className == u"QPushButton") return new QPushButton(parent);
    if (className == u"QPlainTextEdit") return new QPlainTextEdit(parent);
    return nullptr;
}

// A reader positioned inside an element; every parse function leaves it at
// that element's end, and a failure stops the whole build.
class FormReader {
   public:
    explicit FormReader(const QByteArray& form) : xml_(form) {}

    std::unique_ptr<QWidget> Read() {
        if (!xml_.readNextStartElement() || xml_.name() != u"ui") return nullptr;
        std::unique_ptr<QWidget> window;
        QStringList tabStops;
        while (xml_.readNextStartElement()) {
            // A second top-level widget or a layout fails the build; any other top-level element
            // is skipped whole.
            if (xml_.name() == u"widget" && !window)
                window.reset(ReadWidget(nullptr));
            else if (xml_.name() == u"tabstops")
                tabStops = ReadTabStops();
            else if (xml_.name() == u"widget" || xml_.name() == u"layout")
                failed_ = true;
            else
                xml_.skipCurrentElement();
            if (failed_) return nullptr;
        }
        // hasError catches malformed XML, which ends the loop early. Tab stops are applied here,
        // once every named widget exists; a name that matches no widget fails the build.
        if (xml_.hasError() || !window || !SetTabOrder(*window, tabStops)) return nullptr;
        return window;
    }

   private:
    // A missing attribute gives an empty string, so a widget without a name gets an empty object
    // name.
    QString Attribute(const char* name) const { return xml_.attributes().value(QLatin1String(name)).toString(); }

    QWidget* ReadWidget(QWidget* parent) {
        // A child is made with its parent set. On failure the unique_ptr deletes it; on success
        // the parent owns it and the returned pointer is ignored.
        std::unique_ptr<QWidget> widget(NewWidget(Attribute("class"), parent));
        if (!widget) return Fail();
        widget->setObjectName(Attribute("name"));
        while (!failed_ && xml_.readNextStartElement()) {
            if (xml_.name() == u"property")
                ReadProperty(*widget);
            else if (xml_.name() == u"widget")
                ReadWidget(widget.get());
            else
                Fail();
        }
        return failed_ ? nullptr : widget.release();
    }

    void ReadProperty(QWidget& widget) {
        const QByteArray name = Attribute("name").toLatin1();
        const int index = widget.metaObject()->indexOfProperty(name.constData());
        // The property must be one of the class's Qt properties and must have a value element.
        if (index < 0 || !xml_.readNextStartElement()) return void(Fail());
        const QMetaProperty property = widget.metaObject()->property(index);
        const std::optional<QVariant> value = ReadValue(property);
        if (!value) return void(Fail());
        // For the top-level widget only the rect's size is used: x=5 y=5 width=300 height=80 gives
        // a 300 x 80 window with no position.
        if (name == "geometry" && widget.isWindow())
            widget.resize(value->toRect().size());
        else if (!property.write(&widget, *value))
            return void(Fail());
        // The value's element has ended; the property's ends next.
        if (xml_.readNextStartElement()) Fail();
    }

    std::optional<QVariant> ReadValue(const QMetaProperty& property) {
        const QStringView kind = xml_.name();
        if (kind == u"string") return xml_.readElementText();
        // Only the exact text "true" is true; "True" or "1" gives false.
        if (kind == u"bool") return xml_.readElementText() == u"true";
        if (kind == u"number") {
            const std::optional<int> number = ReadNumber();
            return number ? std::optional<QVariant>(*number) : std::nullopt;
        }
        if (kind == u"enum" || kind == u"set") return EnumValue(property, xml_.readElementText());
        if (kind == u"rect") return ReadRect();
        if (kind == u"palette") return ReadPalette();
        return std::nullopt;
    }

    // "QFrame::NoFrame" or "Qt::AlignLeft|Qt::AlignTop" as the property's
    // enum or flags; the scopes in front of the keys are optional.
    static std::optional<QVariant> EnumValue(const QMetaProperty& property, const QString& text) {
        if (!property.isEnumType()) return std::nullopt;
        QStringList keys;
        // The part after the last "::" is kept, so "Qt::AlignLeft|Qt::AlignTop" becomes
        // "AlignLeft|AlignTop" for keysToValue.
        for (const QString& key : text.split(u'|')) keys << key.section(QStringLiteral("::"), -1).trimmed();
        bool ok = false;
        const int value = property.enumerator().keysToValue(keys.join(u'|').toLatin1().constData(), &ok);
        return ok ? std::optional<QVariant>(value) : std::nullopt;
    }

    // The element's text as a whole number; nothing when it is not one.
    std::optional<int> ReadNumber() {
        bool ok = false;
        // "12" gives 12, while "12px" or an empty text gives nothing.
        const int number = xml_.readElementText().toInt(&ok);
        return ok ? std::optional(number) : std::nullopt;
    }

    // A colour channel or alpha: a whole number from 0 to 255.
    static std::optional<int> ColourPart(std::optional<int> value) {
        // 255 passes; 256 or -1 gives nothing.
        return value && *value >= 0 && *value <= 255 ? value : std::nullopt;
    }

    std::optional<QVariant> ReadRect() {
        // Parts may come in any order, and a missing part stays 0: x=10, y=20, width=100 and
        // height=50 give QRect(10, 20, 100, 50) in any order.
        QRect rect;
        while (xml_.readNextStartElement()) {
            const QStringView part = xml_.name();
            // The number is read before the part's name is checked, so a child that is not a
            // number fails even when its name is unknown.
            const std::optional<int> value = ReadNumber();
            if (!value) return std::nullopt;
            if (part == u"x")
                rect.moveLeft(*value);
            else if (part == u"y")
                rect.moveTop(*value);
            else if (part == u"width")
                rect.setWidth(*value);
            else if (part == u"height")
                rect.setHeight(*value);
            else
                return std::nullopt;
        }
        return rect;
    }

    std::optional<QVariant> ReadPalette() {
        QPalette palette;
        while (xml_.readNextStartElement()) {
            std::optional<QPalette::ColorGroup> group;
            if (xml_.name() == u"active") group = QPalette::Active;
            if (xml_.name() == u"inactive") group = QPalette::Inactive;
            if (xml_.name() == u"disabled") group = QPalette::Disabled;
            // A name other than the three groups leaves group empty and fails the build.
            if (!group || !ReadColourGroup(palette, *group)) return std::nullopt;
        }
        return palette;
    }

    bool ReadColourGroup(QPalette& palette, QPalette::ColorGroup group) {
        static const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
        while (xml_.readNextStartElement()) {
            bool known = false;
            // Role names are looked up as keys of QPalette::ColorRole, for example
            // role="WindowText".
            const int role = roles.keyToValue(Attribute("role").toLatin1().constData(), &known);
            // NColorRoles is a key of the enumeration but no role: the
            // palette holds no brush for it.
            if (xml_.name() != u"colorrole" || !known || role >= QPalette::NColorRoles ||
                !xml_.readNextStartElement() || xml_.name() != u"brush" || Attribute("brushstyle") != u"SolidPattern" ||
                !xml_.readNextStartElement() || xml_.name() != u"color")
                return false;
            const QString alphaText = Attribute("alpha");
            // A missing alpha means opaque, 255; alpha="300" fails on range and alpha="x" fails on
            // parsing.
            bool alphaRead = alphaText.isEmpty();
            const std::optional<int> alpha = ColourPart(alphaRead ? 255 : alphaText.toInt(&alphaRead));
            if (!alphaRead || !alpha) return false;
            // Channels left out stay 0, so a colour that gives only red 255 is QColor(255, 0, 0,
            // alpha).
            QColor colour(0, 0, 0, *alpha);
            while (xml_.readNextStartElement()) {
                const QStringView channel = xml_.name();
                const std::optional<int> value = ColourPart(ReadNumber());
                if (!value) return false;
                if (channel == u"red")
                    colour.setRed(*value);
                else if (channel == u"green")
                    colour.setGreen(*value);
                else if (channel == u"blue")
                    colour.setBlue(*value);
                else
                    return false;
            }
            // A later entry for the same group and role overwrites the earlier one.
            palette.setColor(group, QPalette::ColorRole(role), colour);
            // The brush's end, then the colour role's.
            if (xml_.readNextStartElement() || xml_.readNextStartElement()) return false;
        }
        return true;
    }

    QStringList ReadTabStops() {
        QStringList names;
        while (xml_.readNextStartElement()) {
            // Any child other than tabstop fails the build; the comma expression returns an empty
            // list.
            if (xml_.name() != u"tabstop") return Fail(), QStringList();
            names << xml_.readElementText();
        }
        return names;
    }

    static bool SetTabOrder(QWidget& window, const QStringList& names) {
        QWidget* previous = nullptr;
        for (const QString& name : names) {
            auto* next = window.findChild<QWidget*>(name);
            if (next == nullptr) return false;
            // Consecutive pairs are chained: a, b, c gives a before b and b before c. A single
            // name sets nothing.
            if (previous != nullptr) QWidget::setTabOrder(previous, next);
            previous = next;
        }
        return true;
    }

    // Returns null so that ReadWidget can return the result of Fail() directly.
    QWidget* Fail() {
        failed_ = true;
        return nullptr;
    }

    QXmlStreamReader xml_;
    bool failed_ = false;
};

}  // namespace

// The caller takes ownership through release; on failure the pointer is null.
QWidget* BuildForm(const QByteArray& form) { return FormReader(form).Read().release(); }
