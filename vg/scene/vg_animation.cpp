#include "vg_animation.h"

#include <algorithm>
#include <cmath>

#include "Clock.h"
#include "EventLoop.h"
#include "vg_cast.h"
#include "vg_easing.h"
#include "vg_form.h"
#include "vg_visual.h"

TvgAniThread* AniThread = nullptr;

const TEnumInfo& vgAnimationTypeInfo() {
    static const TEnumInfo info{"TvgAnimationType", {"vgAnimationIn", "vgAnimationOut", "vgAnimationInOut"}};
    return info;
}

const TEnumInfo& vgInterpolationTypeInfo() {
    static const TEnumInfo info{
        "TvgInterpolationType",
        {"vgInterpolationLinear", "vgInterpolationQuadratic", "vgInterpolationCubic", "vgInterpolationQuartic",
         "vgInterpolationQuintic", "vgInterpolationSinusoidal", "vgInterpolationExponential", "vgInterpolationCircular",
         "vgInterpolationElastic", "vgInterpolationBack", "vgInterpolationBounce"}};
    return info;
}

// ---------------------------------------------------------------- the clock

const TClassInfo& TvgAniThread::StaticClassInfo() {
    static const TClassInfo info("TvgAniThread", &TvgTimer::StaticClassInfo());
    return info;
}

TvgAniThread::TvgAniThread() : TvgTimer(nullptr), FStartTime(DefaultClock().MonotonicMs()) {
    SetInterval(kInterval);
    // Ticks only while something runs: an idle program wakes for nothing.
    SetEnabled(false);
    SetOnTimer([this](TPersistent* Sender) { DoTimer(Sender); });
}

TvgAniThread::~TvgAniThread() {
    // The animations stay alive (their objects own them); they find no clock until the next one.
    FAniList.clear();
}

void TvgAniThread::DoTimer(TPersistent*) { Tick(); }

namespace {
// Whether the animation's object can be seen: every visual ancestor visible and the form that holds
// its scene (if any) shown. A scene of no form counts as shown.
bool OnScreen(const TvgAnimation* a) {
    for (TvgObject* p = a->Parent(); p; p = p->Parent())
        if (TvgVisualObject* v = vgCastTo<TvgVisualObject>(p); v && !v->Visible()) return false;
    if (IvgScene* scene = a->Scene())
        if (auto* form = dynamic_cast<TvgForm*>(scene->GetOwner()); form && !form->Visible()) return false;
    return true;
}
}  // namespace

void TvgAniThread::Wake() {
    if (FAniList.empty() || Enabled()) return;
    // As in Add: the pause is not played back.
    int64_t t = DefaultClock().MonotonicMs() - FStartTime;
    if (t > FTime) FTime = t;
    Woken();
    SetEnabled(true);
}

bool TvgAniThread::JustWoken() const {
    // Tied to the turn, not to elapsed time: a clock held still (a fake one) never steps forward,
    // and every later run would count as started by the waking key.
    return Enabled() && FWokenNotStepped && FWokenTurn == TEventLoop::Turn();
}

void TvgAniThread::Woken() {
    FWokenNotStepped = true;
    FWokenTurn = TEventLoop::Turn();
}

void vgAnimationsMayShow() {
    if (AniThread) AniThread->Wake();
}

void TvgAniThread::Tick() {
    FWokenNotStepped = false;  // also a step that finds no time gone: the waking turn is over
    int64_t t = DefaultClock().MonotonicMs() - FStartTime;
    if (t <= FTime) return;  // also when the counter went back: time only grows
    FDeltaTime = t - FTime;
    FTime = t;
    const float time = float(double(FTime) / 1000.0);
    const float delta = float(double(FDeltaTime) / 1000.0);
    // Last to first; animations may leave (or be freed) while they are advanced, so the index is
    // brought back into the list after each step.
    // An OnFinish handler may even free the clock (its last scene closing).
    TWeakRef<TComponent> self(this);
    // A looping run nobody can see (a busy bar of a hidden page or of a form not shown) is not
    // advanced; when only such runs are left the clock sleeps until something is shown again.
    bool advanced = false;
    bool onlyCarets = true;
    const bool slow = Interval() == kCaretInterval;
    int i = int(FAniList.size()) - 1;
    while (i >= 0) {
        TvgAnimation* a = FAniList[size_t(i)];
        if (a->Running() && a->Loop() && !a->ParentHidden() && !OnScreen(a)) {
            // parked
        } else if (a->Running()) {
            advanced = true;
            if (vgSameText(a->BindingName(), "caret")) {
                // The caret runs at a third of real time: one tick's delta every third tick. The
                // count is kept modulo 3: a caret blinking for years must not overflow it. On the
                // slow clock every tick is a third one.
                if (slow) {
                    a->Tag = 0;
                    a->ProcessTick(time, delta / 3);
                } else {
                    a->Tag = (a->Tag % 3 + 1) % 3;
                    if (a->Tag == 0) a->ProcessTick(time, delta);
                }
            } else {
                onlyCarets = false;
                a->ProcessTick(time, delta);
            }
            if (!self.Get()) return;
        }
        --i;
        if (i >= int(FAniList.size())) i = int(FAniList.size()) - 1;
    }
    if (FAniList.empty() || !advanced) {
        SetEnabled(false);
        SetInterval(kInterval);
        return;
    }
    // A caret alone (an idle editor) wakes the loop only when it moves.
    SetInterval(onlyCarets ? kCaretInterval : kInterval);
}

void TvgAniThread::Add(TvgAnimation* Animation) {
    if (Contains(Animation)) return;
    FAniList.push_back(Animation);
    // A run beside a lone caret moves on the full clock from its first step, which is one interval
    // long (the caret gives up the little time since its last step).
    if (Enabled() && Interval() != kInterval && !vgSameText(Animation->BindingName(), "caret")) {
        int64_t t = DefaultClock().MonotonicMs() - FStartTime;
        if (t > FTime) FTime = t;
        SetInterval(kInterval);
    }
    if (!Enabled()) {
        // The clock slept: its time catches up without advancing anyone, so the first step after
        // waking is one interval, not the whole pause.
        int64_t t = DefaultClock().MonotonicMs() - FStartTime;
        if (t > FTime) FTime = t;
        Woken();
        SetEnabled(true);
    }
}

void TvgAniThread::Remove(TvgAnimation* Animation) {
    auto it = std::find(FAniList.begin(), FAniList.end(), Animation);
    if (it != FAniList.end()) FAniList.erase(it);
}

bool TvgAniThread::Contains(const TvgAnimation* Animation) const {
    return std::find(FAniList.begin(), FAniList.end(), Animation) != FAniList.end();
}

void vgFreeAniThread() {
    delete AniThread;
    AniThread = nullptr;
}

// ---------------------------------------------------------------- class description

const TClassInfo& TvgAnimation::StaticClassInfo() {
    static const TClassInfo info = [] {
        using A = TvgAnimation;
        TClassInfo c("TvgAnimation", &TvgObject::StaticClassInfo(), TComponent::Factory<A>());
        c.AddEnum<A>(
            "AnimationType", vgAnimationTypeInfo(), [](const A& a) { return int(a.AnimationType()); },
            [](A& a, const TVariant& v) {
                a.SetAnimationType(TvgAnimationType(vgEnumOrdinal(v, vgAnimationTypeInfo())));
            },
            int(vgAnimationIn));
        c.AddProperty<A>(
            "AutoReverse", TPropKind::Boolean, [](const A& a) { return a.AutoReverse(); },
            [](A& a, const TVariant& v) { a.SetAutoReverse(v.ToBool()); }, false);
        c.AddProperty<A>(
            "Enabled", TPropKind::Boolean, [](const A& a) { return a.Enabled(); },
            [](A& a, const TVariant& v) { a.SetEnabled(v.ToBool()); }, false);
        c.AddProperty<A>(
            "Delay", TPropKind::Float, [](const A& a) { return a.Delay(); },
            [](A& a, const TVariant& v) { a.SetDelay(float(v.ToFloat())); }, 0.0f);
        c.AddProperty<A>(
            "Duration", TPropKind::Float, [](const A& a) { return a.Duration(); },
            [](A& a, const TVariant& v) { a.SetDuration(float(v.ToFloat())); });
        c.AddEnum<A>(
            "Interpolation", vgInterpolationTypeInfo(), [](const A& a) { return int(a.Interpolation()); },
            [](A& a, const TVariant& v) {
                a.SetInterpolation(TvgInterpolationType(vgEnumOrdinal(v, vgInterpolationTypeInfo())));
            },
            int(vgInterpolationLinear));
        c.AddProperty<A>(
            "Inverse", TPropKind::Boolean, [](const A& a) { return a.Inverse(); },
            [](A& a, const TVariant& v) { a.SetInverse(v.ToBool()); }, false);
        c.AddProperty<A>(
            "HideOnFinish", TPropKind::Boolean, [](const A& a) { return a.HideOnFinish(); },
            [](A& a, const TVariant& v) { a.SetHideOnFinish(v.ToBool()); }, false);
        c.AddProperty<A>(
            "Loop", TPropKind::Boolean, [](const A& a) { return a.Loop(); },
            [](A& a, const TVariant& v) { a.SetLoop(v.ToBool()); }, false);
        c.AddProperty<A>(
            "Trigger", TPropKind::String, [](const A& a) { return a.Trigger(); },
            [](A& a, const TVariant& v) { a.SetTrigger(v.ToString()); }, std::string());
        c.AddProperty<A>(
            "TriggerInverse", TPropKind::String, [](const A& a) { return a.TriggerInverse(); },
            [](A& a, const TVariant& v) { a.SetTriggerInverse(v.ToString()); }, std::string());
        TPropInfo& running = c.AddProperty<A>(
            "Running", TPropKind::Boolean, [](const A& a) { return a.Running(); }, nullptr);
        running.Stored = [](const TPersistent&) { return false; };
        TPropInfo& pause = c.AddProperty<A>(
            "Pause", TPropKind::Boolean, [](const A& a) { return a.Pause; },
            [](A& a, const TVariant& v) { a.Pause = v.ToBool(); });
        pause.Stored = [](const TPersistent&) { return false; };
        return c;
    }();
    return info;
}

// ---------------------------------------------------------------- the animation

TvgAnimation::TvgAnimation(TComponent* AOwner) : TvgObject(AOwner) {}

TvgAnimation::~TvgAnimation() {
    if (AniThread) AniThread->Remove(this);
}

bool TvgAnimation::ParentHidden() const {
    TvgObject* p = Parent();
    if (!p || !p->IsVisual() || !HasProperty(*p, "Visible")) return false;
    return !GetPropValue(*p, "Visible").ToBool();
}

bool TvgAnimation::DesignTime() const { return Scene() && Scene()->GetDesignTime(); }

bool TvgAnimation::Finish() {
    TWeakRef<TComponent> self(this);
    if (TNotifyEvent handler = OnFinish) handler(this);
    return self.Get() != nullptr;
}

void TvgAnimation::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    if (DesignTime() || IsLoading()) return;
    if (Value)
        Start();
    else
        Stop();
}

void TvgAnimation::Loaded() {
    TvgObject::Loaded();
    if (FEnabled && !DesignTime()) Start();
}

void TvgAnimation::Start() {
    if (ParentHidden()) return;
    if (std::fabs(FDuration) < 0.001f || !Scene() || DesignTime()) {
        // Completes at once with the end value of its direction. Duration is set to 1 only for
        // that frame: a style saved or cloned later keeps the length it was given.
        const float duration = FDuration;
        if (AniThread) AniThread->Remove(this);  // a run under way (its scene went to design time) ends here
        FDelayTime = 0;
        FTime = FInverse ? 0 : 1;
        FDuration = 1;
        FRunning = true;
        TWeakRef<TComponent> self(this);
        ProcessFrame();
        if (!self.Get()) return;
        FRunning = false;
        FTime = 0;
        FDuration = duration;
        if (!Finish()) return;
        FEnabled = false;
        return;
    }
    FDelayTime = FDelay;
    FRunning = true;
    FTime = FInverse ? FDuration : 0;
    if (FDelay == 0) {
        TWeakRef<TComponent> self(this);
        ProcessFrame();
        if (!self.Get()) return;
    }
    if (!AniThread) AniThread = new TvgAniThread();
    // A clock asleep (or on a lone caret's slow beat) takes its first step a whole interval from
    // now: the answer to a key or a click would wait for it. The frame of that first step is
    // shown at once instead, and the step shows it again; the run keeps its timeline.
    // A clock woken in this turn by another run (Tab: one focus ring going, the next coming) is as
    // far from its first step as a sleeping one.
    const bool wholeInterval =
        !AniThread->Enabled() || AniThread->Interval() != TvgAniThread::kInterval || AniThread->JustWoken();
    const bool contained = AniThread->Contains(this);
    AniThread->Add(this);
    FEnabled = true;
    if (FDelay == 0 && wholeInterval && !contained && !vgSameText(BindingName(), "caret")) {
        const float step = float(TvgAniThread::kInterval) / 1000.0f;
        const float start = FTime;
        FTime = FInverse ? std::max(0.0f, FDuration - step) : std::min(FDuration, step);
        TWeakRef<TComponent> self(this);
        ProcessFrame();
        if (!self.Get()) return;
        FTime = start;
    }
}

void TvgAnimation::Stop() {
    if (!FRunning) return;
    if (AniThread) AniThread->Remove(this);
    // A stop while the delay waits ends at the end value too, and leaves no delay behind.
    FDelayTime = 0;
    FTime = FInverse ? 0 : FDuration;
    TWeakRef<TComponent> self(this);
    ProcessFrame();
    if (!self.Get()) return;
    FRunning = false;
    FEnabled = false;
    Finish();
}

void TvgAnimation::StopAtCurrent() {
    if (!FRunning) return;
    if (AniThread) AniThread->Remove(this);
    FDelayTime = 0;
    FTime = FInverse ? 0 : FDuration;
    FRunning = false;
    FEnabled = false;
    Finish();
}

float TvgAnimation::NormalizedTime() const {
    if (FDuration <= 0 || FDelayTime > 0) return 0;
    const double t = FTime, d = FDuration;
    const TvgAnimationType k = FAnimationType;
    switch (FInterpolation) {
    case vgInterpolationLinear: return float(vgInterpolateLinear(t, 0, 1, d));
    case vgInterpolationQuadratic: return float(vgInterpolateQuadratic(k, t, 0, 1, d));
    case vgInterpolationCubic: return float(vgInterpolateCubic(k, t, 0, 1, d));
    case vgInterpolationQuartic: return float(vgInterpolateQuartic(k, t, 0, 1, d));
    case vgInterpolationQuintic: return float(vgInterpolateQuintic(k, t, 0, 1, d));
    case vgInterpolationSinusoidal: return float(vgInterpolateSinusoidal(k, t, 0, 1, d));
    case vgInterpolationExponential: return float(vgInterpolateExponential(k, t, 0, 1, d));
    case vgInterpolationCircular: return float(vgInterpolateCircular(k, t, 0, 1, d));
    case vgInterpolationElastic: return float(vgInterpolateElastic(k, t, 0, 1, d, 0, 0));
    case vgInterpolationBack: return float(vgInterpolateBack(k, t, 0, 1, d, 0));
    case vgInterpolationBounce: return float(vgInterpolateBounce(k, t, 0, 1, d));
    }
    return 0;
}

void TvgAnimation::ProcessTick(float, float deltaTime) {
    if (DesignTime() || IsDestroying()) return;
    if (ParentHidden()) {
        TWeakRef<TComponent> self(this);
        Stop();
        if (!self.Get()) return;
    }
    if (!FRunning || Pause) return;

    if (FDelay > 0 && FDelayTime != 0) {
        if (FDelayTime < 0) return;
        FDelayTime -= deltaTime;
        if (FDelayTime <= 0) {
            TWeakRef<TComponent> self(this);
            Start();
            if (!self.Get()) return;
            FDelayTime = 0;
        }
        return;
    }

    FTime += FInverse ? -deltaTime : deltaTime;
    if (FTime >= FDuration) {
        FTime = FDuration;
        if (!FLoop)
            FRunning = false;
        else if (FAutoReverse)
            FInverse = true;
        else
            FTime = 0;
    } else if (FTime <= 0) {
        FTime = 0;
        if (!FLoop)
            FRunning = false;
        else if (FAutoReverse)
            FInverse = false;
        else
            FTime = FDuration;
    }

    TWeakRef<TComponent> self(this);
    ProcessFrame();
    if (!self.Get()) return;
    if (TNotifyEvent handler = OnProcess) {
        handler(this);
        if (!self.Get()) return;
    }
    if (!FRunning) {
        // A finished run leaves the clock; OnFinish only fires for animations in a scene.
        if (AniThread) AniThread->Remove(this);
        if (Scene()) Finish();
    }
}

// ---------------------------------------------------------------- triggers

namespace {
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The value of a Boolean or enumeration property as its name ("True", "vgBrushSolid"); false when
// AInstance has no such property.
bool StateText(TvgObject* AInstance, const std::string& Name, std::string& Text) {
    const TPropInfo* p = AInstance->ClassInfo().FindProperty(Name);
    if (!p || !p->Get) return false;
    if (p->Kind == TPropKind::Boolean) {
        Text = p->Get(*AInstance).ToBool() ? "True" : "False";
        return true;
    }
    if (p->Kind == TPropKind::Enumeration && p->Enum) {
        Text = p->Enum->NameOf(p->Get(*AInstance).ToInt());
        return true;
    }
    return false;
}
}  // namespace

TvgTriggerMatch vgMatchTrigger(const std::string& Text, TvgObject* AInstance, const std::string& ATrigger) {
    TvgTriggerMatch m;
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t from = 0;
    while (from <= Text.size()) {
        size_t semi = Text.find(';', from);
        std::string pair = Text.substr(from, semi == std::string::npos ? std::string::npos : semi - from);
        from = semi == std::string::npos ? Text.size() + 1 : semi + 1;
        if (Trim(pair).empty()) break;  // reading stops at the first empty pair
        size_t eq = pair.find('=');
        pairs.emplace_back(Trim(pair.substr(0, eq)),
                           eq == std::string::npos ? std::string() : Trim(pair.substr(eq + 1)));
    }
    // The trigger fired must be one of the names, whole: "IsOver" does not fire "IsMouseOver".
    for (const auto& [name, value] : pairs)
        if (vgSameText(name, ATrigger)) m.Named = true;
    if (!m.Named || !AInstance) return m;
    m.Holds = true;
    for (const auto& [name, value] : pairs) {
        std::string state;
        if (!StateText(AInstance, name, state)) continue;  // not a state of this object
        m.Compared = true;
        if (!vgSameText(state, value)) {
            m.Holds = false;
            break;
        }
    }
    return m;
}

void TvgAnimation::StartTrigger(TvgObject* AInstance, const std::string& ATrigger) {
    if (!AInstance) return;
    if (!FTriggerInverse.empty()) {
        TvgTriggerMatch m = vgMatchTrigger(FTriggerInverse, AInstance, ATrigger);
        if (m.Named && m.Compared && m.Holds) {
            FInverse = true;
            Start();
            return;  // the forward trigger is not looked at in the same call
        }
    }
    if (!FTrigger.empty()) {
        TvgTriggerMatch m = vgMatchTrigger(FTrigger, AInstance, ATrigger);
        if (m.Named && m.Compared && m.Holds) {
            // Without an inverse trigger the stored direction stays.
            if (!FTriggerInverse.empty()) FInverse = false;
            Start();
        }
    }
}
