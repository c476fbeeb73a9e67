// The scene graph backend chosen at start from the user's QT_QUICK_BACKEND
// and the machine's GL renderer.
#include "App/Launch.h"

#include <gtest/gtest.h>

namespace {

TEST(RendererChoice, SoftwareWhereTheProcessorDrawsAndTheUsersChoiceAlways)
{
    const std::optional<QString> none;
    const std::optional<QString> software = QStringLiteral("software");
    struct Case {
        std::optional<QString> user;
        const char* renderer;
        std::optional<QString> chosen;
    };
    const Case cases[] = {
        // Processor-drawn OpenGL (Xvfb, virtual machines, no driver).
        {none, "llvmpipe (LLVM 15.0.6, 256 bits)", software},
        {none, "softpipe", software},
        {none, "Software Rasterizer", software},
        {none, "Mesa X11 swrast", software},
        {none, "Google SwiftShader", software},
        {none, "Microsoft Basic Render Driver", software},
        {none, "", software},
        // A graphics processor: Qt's own choice stays.
        {none, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", none},
        {none, "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", none},
        {none, "NVIDIA GeForce RTX 3060/PCIe/SSE2", none},
        {none, "virgl (AMD Radeon Graphics)", none},
        // The user's backend wins, whatever the machine.
        {QStringLiteral("opengl"), "llvmpipe (LLVM 15.0.6, 256 bits)", none},
        {QStringLiteral("rhi"), "", none},
        {QStringLiteral("software"), "NVIDIA GeForce RTX 3060/PCIe/SSE2", none},
        // Set but empty is not a choice.
        {QStringLiteral(" "), "llvmpipe (LLVM 15.0.6, 256 bits)", software},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kv::chooseSceneGraphBackend(c.user, QString::fromLatin1(c.renderer)), c.chosen)
            << c.renderer << " / " << c.user.value_or("(unset)").toStdString();
}

} // namespace
