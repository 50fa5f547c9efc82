#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/SwifWriter.h"
#include "graphic/Flitmark/Allocator.h"
#include "graphic/Flitmark/BinaryData.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Project.h"
#include "graphic/Flitmark/Scene.h"
#include "support/FlitmarkTestAllocator.h"
#include "support/SwifSamples.h"

// A test fixture that turns writer-made layouts into live projects over the counting test
// allocator, on a 1920×1080 screen at aspect factor 1, and checks at the end that every
// library block went back.
class FlitmarkLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        allocator = &FlitmarkTestAllocator::install();
        Flitmark::setAspectRatio(1.0f);
        Flitmark::setScreenSize(Flitmark::packScreenSize(1920, 1080));
    }
    void TearDown() override
    {
        layer.release();
        project.release();
        EXPECT_EQ(allocator->live, 0) << "every library block goes back";
        Flitmark::setScreenSize(0);
        Flitmark::setAspectRatio(1.0f);
    }

    // Load a whole layout into `project`.
    Flitmark::ProjectHandle& load(const swif::Layout& layout)
    {
        files.emplace_back(swif::writeSwif(layout));
        project = Flitmark::createProject(files.back().bytes.data(), files.back().bytes.size(), false);
        return project;
    }
    // Load a layout of one scene (design size width × height) holding `description`, and
    // keep that layer in `layer`.
    Flitmark::LayerHandle& loadLayer(const swif::Layer& description, float width = 1920.0f, float height = 1080.0f)
    {
        swif::Layout layout;
        swif::Scene scene;
        scene.name = "scene";
        scene.width = width;
        scene.height = height;
        scene.layers = {description};
        layout.scenes = {scene};
        load(layout);
        if (project)
            layer = project->getStartScene()->findLayer(description.name.c_str());
        return layer;
    }
    Flitmark::Scene* scene() const { return project ? project->getStartScene().get() : nullptr; }

public:
    static swif::Cast cast(const std::string& name, uint32_t id, uint32_t flags = 0) { return swifCast(name, id, flags); }
    static swif::Track track(uint16_t property, std::vector<swif::Key> keys, int32_t last = 0)
    {
        swif::Track t;
        t.property = property;
        t.flags = swif::defaultTrackKind(property) | 1; // linear
        t.keys = std::move(keys);
        t.last = last;
        return t;
    }

protected:
    FlitmarkTestAllocator* allocator = nullptr;
    std::vector<SwifFile> files;
    Flitmark::ProjectHandle project;
    Flitmark::LayerHandle layer;
};
