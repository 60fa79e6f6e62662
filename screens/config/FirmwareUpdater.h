#pragma once
// The firmware-update component as the firmware dialog uses it: properties set before Init, one
// action per firmware, a stop request, a clean-up, and two events. An implementation hands its
// events to the GUI thread (TEventLoop::Post or a timer), never from inside one of these calls, and
// reports exactly one outcome (msgError or msgSuccess) for every action that returned 0.
// This header stands alone: test equipment implements it without the rest of the screens.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Kinds of a trace report.
enum TResultAction : int { msgInfo = 1, msgError = 2, msgSuccess = 3 };

class IFirmwareUpdater {
public:
    virtual ~IFirmwareUpdater() = default;

    int MediaType = 0;
    std::string CommPort;  // the serial device's path
    int BaudRate = 38400;
    int Parity = 0;
    int ProtocolMode = 1;
    std::string FileXMLConf;
    std::string PathLogging;
    bool Logging = false;
    std::string PathCommonApplicationData;
    std::string UICulture;

    // Progress of the running action: 1 <= CurrentPack <= TotalPack, the first report of an action
    // with CurrentPack 1.
    std::function<void(int CurrentPack, int TotalPack)> OnProgressPackUpgrade;
    // A text for the user and its kind (TResultAction).
    std::function<void(const std::string& Description, int Result)> OnTraceActivity;

    // 0 ready; n > 0 the set-up failed (set-up error n - 1).
    virtual int Init() = 0;
    // Starts one upgrade action; 0: its outcome comes as a trace report, n > 0: it failed
    // (firmware error n - 1). Versions are "%d.%d.%d".
    virtual int RunActionWithBooloaderVersion(uint8_t ID_FRW, const std::string& CurrentAppVersion,
                                              const std::string& CurrentBootLoaderVersion, const std::string& PathHEX,
                                              uint16_t ObjectCode, uint8_t InterfaceAddress, uint8_t DeviceAddress) = 0;
    // Asks the running action to stop; it still reports its outcome.
    virtual int StopUpgrade() = 0;
    // Releases the component's work after a run.
    virtual int CleanUp() = 0;
};

// Makes the component; throws std::runtime_error with a message for the user when there is none.
using TFirmwareUpdaterFactory = std::function<std::unique_ptr<IFirmwareUpdater>()>;
