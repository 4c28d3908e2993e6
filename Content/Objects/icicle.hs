<?xml version="1.0" encoding="UTF-8"?>
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-2 1.5"/>
      <Point pos="2 1.5"/>
      <Point pos="0 -3"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Sprites/icicle_glow.sprite" pos="0 0" angle="0" gridSize="5 5"/>
    <Sprite filename="/Sprites/icicle.sprite" pos="0 0" angle="0" gridSize="2 3" sizeRefAnim="ICICLE_IDLE"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="icyhot"/>
    <Property name="FluidsCollide" value="1"/>
    <Property name="TemperatureType" value="cold"/>
    <Property name="ParticlesPerSecond" value="5"/>
    <Property name="ParticleSpeed" value="2"/>
    <Property name="OffsetVariation" value="0.2"/>
    <Property name="SpawnOffset0" value="-0.5 -3"/>
    <Property name="SpawnOffsetProbability0" value="0.25"/>
    <Property name="SpawnOffset1" value="0.5 -3"/>
    <Property name="SpawnOffsetProbability1" value="0.25"/>
    <Property name="SpawnOffset2" value="0 -3.2"/>
    <Property name="SpawnOffsetProbability2" value="0.5"/>
    <Property name="ObjectType" value="icicle"/>
  </DefaultProperties>
</InteractiveObject>
