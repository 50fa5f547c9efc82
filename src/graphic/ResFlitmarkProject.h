#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "graphic/ResTex.h"
#include "runtime/RefPtr.h"
#include "runtime/ResDat.h"

class TaskBase;

namespace Flitmark {

class Project;

// A project over a loaded layout and its texture pack: the pack's textures fill the first
// texture list. Empty when the layout is refused, or when it has texture lists and no pack
// is given.
ProjectHandle createProjectWithTextures(TaskBase* owner, ResDat* layout, ResDat* pack);
// A project over a loaded layout without textures: empty when the layout has texture lists.
ProjectHandle createProjectWithoutTextures(ResDat* layout);

} // namespace Flitmark

// How a screen loads a UI layout: the layout file and its texture pack from an archive,
// the library project built over them and the textures its cells use, kept alive as one
// work item of the owner task. Scene players are made from it.
//
// The layout's bytes stay loaded for as long as anything built over them lives: the
// project's loaded layout holds a reference to them, so a player (which holds the project)
// may outlive the resource.
class ResFlitmarkProject : public ResDraw {
public:
    // The layout and pack members of an open archive (pack -1: none).
    ResFlitmarkProject(TaskBase* owner, uint32_t archive, int layoutEntry, int packEntry);
    // The same with the data already loaded; both references are taken over (the caller's
    // reference now belongs to the resource).
    static ResFlitmarkProject* ResFlitmarkProject2(TaskBase* owner, ResDat* layout, ResDat* pack);
    ~ResFlitmarkProject() override;

    ResFlitmarkProject(const ResFlitmarkProject&) = delete;
    ResFlitmarkProject& operator=(const ResFlitmarkProject&) = delete;

    // Index of the texture of this name (no extension) in the first texture list; -1 when
    // there is no project, no texture list or no such texture.
    int findTextureIndex(const char* name) const;
    // Where the cast of this name sits in the scene "layouts", layer "layouts": position
    // (world x, -world y) and size (world scale). False, and nothing written, when the
    // scene, the layer or the cast is missing.
    bool getLayoutRect(const char* castName, float* position, float* size) const;

    const Flitmark::ProjectHandle& project() const { return project_; }
    Flitmark::Project* projectAddress() const { return projectAddress_; }
    ResDat* layoutData() const { return layoutData_.get(); }

private:
    explicit ResFlitmarkProject(TaskBase* owner);
    void build(TaskBase* owner, ResDat* layout, ResDat* pack);

    RefPtr<ResDat> layoutData_;
    Flitmark::ProjectHandle project_;
    Flitmark::Project* projectAddress_ = nullptr;
};
