#pragma once
// The animation clock and the animation base. TvgAnimation is a non-visual child that turns its
// elapsed time into an eased progress (NormalizedTime) from which its concrete class writes a value
// into a property of its parent. One clock, AniThread, advances every running animation on a 33 ms
// timer of the GUI thread. Triggers ("IsMouseOver=true;IsPressed=false") start a run forwards or
// backwards when the object that fires them is in the listed state.
//
// Time is counted in the clock's integer milliseconds: seconds kept as a 32-bit float since start-up
// lose their milliseconds after a few days of uptime, and the animations would stutter.
#include <cstdint>
#include <string>
#include <vector>

#include "vg_object.h"
#include "vg_timer.h"

class TvgAnimation;

const TEnumInfo& vgAnimationTypeInfo();
const TEnumInfo& vgInterpolationTypeInfo();

class TvgAniThread : public TvgTimer {
    VG_DECLARE_CLASS
public:
    TvgAniThread();
    ~TvgAniThread() override;

    static constexpr uint32_t kInterval = 33;           // ms between steps
    static constexpr uint32_t kCaretInterval = 3 * 33;  // when only carets run (they move every third step)

    // One step of the clock: advances every running animation by the time since the last step.
    void Tick();

    void Add(TvgAnimation* Animation);  // unless already listed
    // Starts the clock again after it slept with only unseen looping runs left.
    void Wake();
    void Remove(TvgAnimation* Animation);  // nothing when not listed
    bool Contains(const TvgAnimation* Animation) const;
    const std::vector<TvgAnimation*>& Animations() const { return FAniList; }

    int64_t StartTimeMs() const { return FStartTime; }
    int64_t TimeMs() const { return FTime; }            // of the last step that advanced, from the start
    int64_t DeltaTimeMs() const { return FDeltaTime; }  // between the last two such steps
    // Woken from sleep in this turn of the loop and not stepped since: its first step is still a
    // whole interval away (a second run started by the same key or click).
    bool JustWoken() const;

private:
    void DoTimer(TPersistent* Sender);
    void Woken();  // the clock starts again after sleeping

    std::vector<TvgAnimation*> FAniList;  // the running animations; not owned
    int64_t FStartTime;
    int64_t FTime = 0;
    int64_t FDeltaTime = 0;
    bool FWokenNotStepped = false;
    uint64_t FWokenTurn = 0;
};

// The one clock: nullptr until the first animation with a scene starts.
extern TvgAniThread* AniThread;
// Frees the clock (the scene window when its last scene goes, and the library at shut-down).
void vgFreeAniThread();
// Something may have come into view (an object or a form shown): a sleeping clock looks again.
void vgAnimationsMayShow();

class TvgAnimation : public TvgObject, public IvgAnimation {
    VG_DECLARE_CLASS
public:
    explicit TvgAnimation(TComponent* AOwner);
    ~TvgAnimation() override;

    // Writes the value for NormalizedTime into the target; empty here.
    virtual void ProcessFrame() {}
    void Start() override;
    void Stop() override;
    virtual void StopAtCurrent();
    void StartTrigger(TvgObject* AInstance, const std::string& ATrigger) override;

    // Eased progress for the current Time; 0 while a delay runs. Not clamped: elastic and back
    // curves leave 0..1 in the middle of a run.
    float NormalizedTime() const;
    // Advances by deltaTime seconds; the clock calls it.
    void ProcessTick(float time, float deltaTime);
    void Loaded() override;

    // ---- published
    TvgAnimationType AnimationType() const { return FAnimationType; }
    void SetAnimationType(TvgAnimationType Value) { FAnimationType = Value; }
    bool AutoReverse() const { return FAutoReverse; }
    void SetAutoReverse(bool Value) { FAutoReverse = Value; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    float Delay() const { return FDelay; }
    void SetDelay(float Value) { FDelay = Value; }
    float Duration() const { return FDuration; }
    void SetDuration(float Value) { FDuration = Value; }
    TvgInterpolationType Interpolation() const { return FInterpolation; }
    void SetInterpolation(TvgInterpolationType Value) { FInterpolation = Value; }
    bool Inverse() const { return FInverse; }
    void SetInverse(bool Value) { FInverse = Value; }
    bool HideOnFinish() const { return FHideOnFinish; }  // streamed; nothing acts on it
    void SetHideOnFinish(bool Value) { FHideOnFinish = Value; }
    bool Loop() const { return FLoop; }
    void SetLoop(bool Value) { FLoop = Value; }
    const std::string& Trigger() const { return FTrigger; }
    void SetTrigger(const std::string& Value) { FTrigger = Value; }
    const std::string& TriggerInverse() const { return FTriggerInverse; }
    void SetTriggerInverse(const std::string& Value) { FTriggerInverse = Value; }
    TNotifyEvent OnProcess;  // after every frame
    TNotifyEvent OnFinish;   // when a run ends

    // ---- public
    bool Running() const { return FRunning; }
    bool Pause = false;  // time does not advance while set
    float Time() const { return FTime; }
    float DelayTime() const { return FDelayTime; }

    // What the tree asks of an animation.
    bool GetRunning() const override { return FRunning; }
    std::string GetTrigger() const override { return FTrigger; }
    void SetOnFinish(TNotifyEvent Value) override { OnFinish = std::move(Value); }

    // The parent is a visual object that is not visible.
    bool ParentHidden() const;

protected:
    bool DesignTime() const;
    // Fires OnFinish; false when the handler freed this animation.
    bool Finish();

    float FDuration = 0.2f;
    float FDelay = 0;
    float FDelayTime = 0;
    float FTime = 0;
    bool FInverse = false;
    std::string FTrigger;
    std::string FTriggerInverse;
    bool FLoop = false;
    bool FRunning = false;
    bool FHideOnFinish = false;
    TvgInterpolationType FInterpolation = vgInterpolationLinear;
    TvgAnimationType FAnimationType = vgAnimationIn;
    bool FEnabled = false;
    bool FAutoReverse = false;
};

// Whether the pairs Name=Value of a trigger text hold for AInstance. Matched is true when at least
// one pair named a Boolean or enumeration property of AInstance and every such pair held.
struct TvgTriggerMatch {
    bool Named = false;     // ATrigger is one of the names in the text (whole names, any case)
    bool Compared = false;  // at least one pair was compared
    bool Holds = false;     // no compared pair differed
};
TvgTriggerMatch vgMatchTrigger(const std::string& Text, TvgObject* AInstance, const std::string& ATrigger);
