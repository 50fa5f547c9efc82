/*
 * Builds a Flitmark project over the bytes of a loaded layout, fills its first texture list from a
 * pack, and answers lookups by name on the result. Both ways of making a resource with data end in
 * build, which picks the creation function by whether there is a pack and stores the handle. The
 * layout bytes are shared by reference count: the resource holds one reference and the project's
 * binary data another. The lookups return a failure value when no project was built.
 */
#include "graphic/ResFlitmarkProject.h"

#include <cstdio>
#include <cstring>

#include "graphic/Flitmark/BinaryData.h"
#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Cast3D.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Project.h"
#include "graphic/Flitmark/Records.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/Flitmark/TextureList.h"
#include "graphic/TextureDataImpl.h"

namespace Flitmark {

namespace {

// Gives back the reference projectOver took; the void pointer is the same ResDat that was passed
// to setKeeper.
void releaseResDat(void* record) { static_cast<ResDat*>(record)->release(); }

ProjectHandle projectOver(ResDat* layout)
{
    if (!layout || !layout->data || layout->byteSize() == 0)
        return {};
    ProjectHandle project = createProject(layout->data, layout->byteSize(), false);
    // The bytes stay loaded while the project's loaded layout lives.
    if (project && project->binaryData()) {
        // The reference is counted before the keeper is set, so the keeper has one to give back
        // from the start. Without binary data none is taken, as nothing would release it.
        layout->addRef();
        project->binaryData()->setKeeper(releaseResDat, layout);
    }
    return project;
}

} // namespace

ProjectHandle createProjectWithoutTextures(ResDat* layout)
{
    ProjectHandle project = projectOver(layout);
    if (project && project->textureLists().count != 0)
        return {}; // a layout with texture lists needs its pack
    return project;
}

ProjectHandle createProjectWithTextures(TaskBase* owner, ResDat* layout, ResDat* pack)
{
    ProjectHandle project = projectOver(layout);
    if (!project)
        return {};
    const TextureListTable& lists = project->textureLists();
    if (lists.count == 0 || !lists.lists[0])
        return project;
    // Only the first list is filled. When the object cannot be made, the project is still
    // returned, just without texture data.
    TextureDataImpl* textures = newObject<TextureDataImpl>(owner, pack, 3);
    if (!textures)
        return project;
    // This local reference covers the filling and the hand-over to the list; the release after
    // setTextureData ends it.
    textures->addRef();
    TextureList* first = lists.lists[0];
    const uint32_t count = first->getTextureCount();
    for (uint32_t i = 0; i < count; ++i) {
        char fileName[128];
        // Slot i gets the name of texture i plus the extension: "title" at index 2 asks for
        // "title.dds" in slot 2. With the terminator, 128 bytes leave room for 123 characters of
        // name.
        std::snprintf(fileName, sizeof(fileName), "%s%s", rec::str(first->getTexture(i), rec::texture::kName), ".dds");
        textures->textureListCreate(static_cast<int>(i), fileName);
    }
    first->setTextureData(textures);
    textures->release();
    return project;
}

} // namespace Flitmark

ResFlitmarkProject::ResFlitmarkProject(TaskBase* owner) : ResDraw(owner) {}

ResFlitmarkProject::ResFlitmarkProject(TaskBase* owner, uint32_t archive, int layoutEntry, int packEntry)
    : ResDraw(owner)
{
    // A negative entry gives a null record. For the layout that means build leaves the project
    // empty.
    ResDat* layout = layoutEntry >= 0 ? resDatGetEntry(archive, static_cast<uint16_t>(layoutEntry)) : nullptr;
    ResDat* pack = packEntry >= 0 ? resDatGetEntry(archive, static_cast<uint16_t>(packEntry)) : nullptr;
    // Hold both while building: a lookup hands out records without a reference.
    RefPtr<ResDat> holdLayout(layout), holdPack(pack);
    build(owner, layout, pack);
}

ResFlitmarkProject* ResFlitmarkProject::ResFlitmarkProject2(TaskBase* owner, ResDat* layout, ResDat* pack)
{
    auto* resource = new ResFlitmarkProject(owner);
    // The caller's references are taken over whatever happens.
    RefPtr<ResDat> holdLayout, holdPack;
    // Assign before release, so the count cannot reach zero in between: a record with one
    // reference goes to 2, then back to 1, now owned by the local holder until the end of the
    // function.
    holdLayout.assign(layout);
    holdPack.assign(pack);
    if (layout)
        layout->release();
    if (pack)
        pack->release();
    if (resource)
        resource->build(owner, layout, pack);
    return resource;
}

void ResFlitmarkProject::build(TaskBase* owner, ResDat* layout, ResDat* pack)
{
    layoutData_.assign(layout);
    if (!layout)
        return;
    project_ = pack ? Flitmark::createProjectWithTextures(owner, layout, pack)
                    : Flitmark::createProjectWithoutTextures(layout);
    // A plain pointer to what project_ holds; it owns nothing, so the two must be set and cleared
    // together.
    projectAddress_ = project_.get();
}

ResFlitmarkProject::~ResFlitmarkProject()
{
    project_.release();
    projectAddress_ = nullptr;
    layoutData_.reset();
}

int ResFlitmarkProject::findTextureIndex(const char* name) const
{
    if (!project_ || !name)
        return -1;
    const Flitmark::TextureListTable& lists = project_->textureLists();
    if (lists.count == 0 || !lists.lists[0])
        return -1;
    // The first match wins, and its index is also the slot createProjectWithTextures filled for
    // that texture.
    const Flitmark::TextureList* first = lists.lists[0];
    for (uint32_t i = 0; i < first->getTextureCount(); ++i)
        if (Flitmark::rec::sameName(Flitmark::rec::str(first->getTexture(i), Flitmark::rec::texture::kName), name))
            return static_cast<int>(i);
    return -1;
}

bool ResFlitmarkProject::getLayoutRect(const char* castName, float* position, float* size) const
{
    if (!project_)
        return false;
    Flitmark::SceneHandle scene = project_->findScene("layouts");
    // A missing link yields an empty handle that passes down the chain, so one test of the cast
    // covers all three lookups.
    Flitmark::LayerHandle layer = scene ? scene->findLayer("layouts") : Flitmark::LayerHandle();
    Flitmark::CastHandle cast = layer ? layer->findCast(castName) : Flitmark::CastHandle();
    if (!cast)
        return false;
    float px, py, sx, sy;
    if (cast->is3D) {
        auto* c = static_cast<Flitmark::Cast3D*>(cast.get());
        const Flitmark::Vec3 p = c->getWorldPosition(), s = c->getWorldScale();
        px = p.x, py = p.y, sx = s.x, sy = s.y;
    } else {
        auto* c = static_cast<Flitmark::Cast2D*>(cast.get());
        const Flitmark::Vec2 p = c->getWorldPosition(), s = c->getWorldScale();
        px = p.x, py = p.y, sx = s.x, sy = s.y;
    }
    if (position) {
        position[0] = px;
        // The y axis is flipped: a world y of 40 is written as -40. Either output array may be
        // null and is then skipped.
        position[1] = -py;
    }
    if (size) {
        size[0] = sx;
        size[1] = sy;
    }
    return true;
}
