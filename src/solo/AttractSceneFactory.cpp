/*
 * Allocates the root task of each attract scene under the given parent, so a caller needs only
 * TaskBase and these functions, not the headers of the scene classes.
 */
#include "solo/AttractSceneFactory.h"

#include "solo/AutoSaveCheck.h"
#include "solo/DemoPlay.h"
#include "solo/TitleTask.h"
#include "solo/clAttention.h"
#include "solo/clLogo.h"

TaskBase* attractCreateLogo(TaskBase* parent) { return new clLogo(parent); }
TaskBase* attractCreateNotice(TaskBase* parent) { return new clAttention(parent); }
TaskBase* attractCreateAutoSaveCheck(TaskBase* parent) { return new AutoSaveCheck(parent); }
TaskBase* attractCreateTitle(TaskBase* parent) { return new TitleTask(parent); }
TaskBase* attractCreateDemo(TaskBase* parent) { return new DemoPlay(parent); }
