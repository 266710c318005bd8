/*
 * Tells, before a player is built, which GStreamer elements that Qt's GStreamer player links
 * cannot be made here, and which packages hold them. missingElements picks a lookup, either the
 * test override kept by testLookup or the GStreamer library loaded once at run time, and asks it
 * about each row of kPlayerElements in table order. describeMissing turns the names back into
 * packages through the same table. When another back end is chosen or GStreamer cannot be used,
 * the list is empty.
 */
#include "platform/media_pipeline.h"

#include <QLibrary>

#include <array>

namespace {

// One table row: the GStreamer factory name asked for, and the package that provides it, used only
// for the user's message.
struct Element {
    const char *name;
    const char *package;
};

// What Qt 6.4's GStreamer player links: decoding, the stream selectors, the
// video and audio conversion chains and the audio sink.
constexpr std::array<Element, 9> kPlayerElements{{
    {"uridecodebin", "gstreamer1.0-plugins-base"},
    {"input-selector", "libgstreamer1.0-0"},
    {"queue", "libgstreamer1.0-0"},
    {"videoconvert", "gstreamer1.0-plugins-base"},
    {"videoscale", "gstreamer1.0-plugins-base"},
    {"audioconvert", "gstreamer1.0-plugins-base"},
    {"audioresample", "gstreamer1.0-plugins-base"},
    {"volume", "gstreamer1.0-plugins-base"},
    {"autoaudiosink", "gstreamer1.0-plugins-good"},
}};

// Function-local static, so it exists before any caller; an empty function means no override, and
// missingElements then asks GStreamer.
std::function<bool(const QByteArray &)> &testLookup()
{
    static std::function<bool(const QByteArray &)> lookup;
    return lookup;
}

// GStreamer is loaded at run time, as Qt's back end loads it: a machine
// without it still starts, and Qt then says it has no media back end.
class GStreamer {
public:
    // Built on the first call only, so the library is loaded and gst_init_check runs once per
    // process.
    static GStreamer &instance()
    {
        static GStreamer gst;
        return gst;
    }

    // All three must hold; a library that loads but lacks either symbol, or whose init fails,
    // counts as absent.
    bool usable() const { return m_factoryFind && m_unref && m_initialised; }

    // Callers must check usable() first, because the pointers stay null otherwise. A found factory
    // comes back as a reference that is released at once, since only its existence matters.
    bool hasElement(const QByteArray &name) const
    {
        void *factory = m_factoryFind(name.constData());
        if (!factory)
            return false;
        m_unref(factory);
        return true;
    }

private:
    using InitCheck = int (*)(int *, char ***, void **);
    using FactoryFind = void *(*)(const char *);
    using ObjectUnref = void (*)(void *);

    GStreamer()
        : m_library(QStringLiteral("gstreamer-1.0"), 0)
    {
        // On failure every member keeps its null or false default, so usable() answers false.
        if (!m_library.load())
            return;
        const auto init = reinterpret_cast<InitCheck>(m_library.resolve("gst_init_check"));
        m_factoryFind = reinterpret_cast<FactoryFind>(m_library.resolve("gst_element_factory_find"));
        m_unref = reinterpret_cast<ObjectUnref>(m_library.resolve("gst_object_unref"));
        // A second initialisation (Qt's own, later) does nothing.
        m_initialised = init && init(nullptr, nullptr, nullptr) != 0;
    }

    // Held for the singleton's lifetime, which keeps the resolved function pointers valid.
    QLibrary m_library;
    FactoryFind m_factoryFind = nullptr;
    ObjectUnref m_unref = nullptr;
    bool m_initialised = false;
};

bool gstreamerChosen()
{
    // Unset or "gstreamer" means GStreamer is the back end; any other value makes missingElements
    // answer empty.
    const QString backend = qEnvironmentVariable("QT_MEDIA_BACKEND");
    return backend.isEmpty() || backend == QLatin1String("gstreamer");
}

} // namespace

QStringList MediaPipeline::missingElements()
{
    // Copied, so a later override cannot change the lookup in the middle of the loop.
    std::function<bool(const QByteArray &)> exists = testLookup();
    if (!exists) {
        if (!gstreamerChosen())
            return {};
        const GStreamer &gst = GStreamer::instance();
        if (!gst.usable())
            return {};
        // Capturing by reference is sound because the instance is a static that outlives the call.
        exists = [&gst](const QByteArray &name) { return gst.hasElement(name); };
    }
    QStringList missing;
    for (const Element &element : kPlayerElements) {
        if (!exists(QByteArray(element.name)))
            missing << QString::fromLatin1(element.name);
    }
    return missing;
}

QString MediaPipeline::describeMissing(const QStringList &missing)
{
    QStringList packages;
    for (const Element &element : kPlayerElements) {
        const QString package = QString::fromLatin1(element.package);
        // Each package is listed once, in table order: missing "videoconvert" and "volume" give
        // "the media elements videoconvert, volume are not installed (gstreamer1.0-plugins-base)."
        if (missing.contains(QString::fromLatin1(element.name)) && !packages.contains(package))
            packages << package;
    }
    return QStringLiteral("the media elements %1 are not installed (%2).")
        .arg(missing.join(QStringLiteral(", ")), packages.join(QStringLiteral(", ")));
}

void MediaPipeline::setElementLookupForTesting(std::function<bool(const QByteArray &)> lookup)
{
    testLookup() = std::move(lookup);
}
