#pragma once

#include "studies/TACustomInfo.h"
#include "studies/TAInputParamInfo.h"
#include "studies/TAOptInputParamInfo.h"
#include "studies/TAOutputParamInfo.h"

// A TA-Lib function as TA-Lib describes it: name, group, hint, flags and its inputs, options
// and outputs. Without a description (a handle TA-Lib refused) the node is empty.
class TAFuncInfo : public TACustomInfo
{
public:
    TAFuncInfo() = default;
    explicit TAFuncInfo(const TA_FuncHandle *handle);
    explicit TAFuncInfo(const TA_FuncInfo *info);

    const TA_FuncHandle *handle() const override;
    // TA-Lib's hint, for example "Simple Moving Average".
    QString description() const override;

    const TA_FuncInfo *info() const { return m_info; }
    void setInfo(const TA_FuncInfo *info);
    void setHandle(const TA_FuncHandle *handle);

    QString groupName() const;
    int flags() const { return m_info ? m_info->flags : 0; }
    int inputCount() const { return m_info ? int(m_info->nbInput) : 0; }
    int optInputCount() const { return m_info ? int(m_info->nbOptInput) : 0; }
    int outputCount() const { return m_info ? int(m_info->nbOutput) : 0; }

    // Descriptions of parameter i; a null info (isNull()) for an index out of range.
    TAInputParamInfo inputParamInfo(int i) const;
    TAOutputParamInfo outputParamInfo(int i) const;
    TAOptInputParamInfo optInputParamInfo(int i) const;
    // Copies from the option list; optInput needs 0 <= i < optInputCount().
    TAOptInputParamInfo optInput(int i) const { return m_optInputs.at(i); }
    QList<TAOptInputParamInfo> optInputs() const { return m_optInputs; }

private:
    const TA_FuncInfo *m_info = nullptr;
    QList<TAOptInputParamInfo> m_optInputs;
};
